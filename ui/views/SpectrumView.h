// The editor's main picture: music, music after the cut and key across 20 Hz to 20480 Hz,
// with the working range's limits and fades. One class in pieces:
//   SpectrumView.cpp     the model: smoothing of the engine's display (advance), the test
//                        whether anything visible changed, the throttled incremental update
//                        with its cost measurement, the coordinate maps, paint and resized;
//   SpectrumLayers.cpp   the cached background and fill layers, profiles, kernels, colours;
//   SpectrumPicture.cpp  the software renderer that composes changed pixel columns;
//   SpectrumOverlay.cpp, SpectrumInteraction.cpp, SpectrumGuidance.cpp  what paint draws
//                        over the picture, the mouse and keys, the guidance card and help.
// The view has no timer: the editor's content calls advance, needsRepaint and updatePicture
// from its frame clock. Message thread only.
#pragma once

#include "engine/BandLayout.h"
#include "engine/EngineDisplay.h"
#include "ui/FontHeights.h"
#include "ui/HostProfile.h"
#include "ui/PillButton.h"
#include "ui/Segmented.h"
#include "ui/views/SpectrumLayers.h"
#include "ui/views/SpectrumPicture.h"
#include "ui/views/ViewParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmor
{
class VelmorProcessor;
class PresetManager;
}

namespace velmor::ui
{
/** The start value and the 64-bit FNV prime of the view's hashes (parameters, columns). */
inline constexpr std::uint64_t hashStart = 0x14650fb0739d0383ull;
inline constexpr std::uint64_t fnvPrime = 0x100000001b3ull;

/** A parameter's real value: its normalised value clamped to 0..1, converted and snapped. */
[[nodiscard]] inline float getRealValue (juce::RangedAudioParameter& p) { return readRealValue (&p); }
/** Sets a parameter to a real value (snapped) and tells the host; opens no change gesture. */
inline void setRealValue (juce::RangedAudioParameter& p, float x) { writeRealValue (&p, x); }

/** How near the softness handle's centre a press finds it, in view pixels. */
inline constexpr float softnessHandleReach = 11.0f;
/** The softness handle's caption. */
inline const juce::String softnessCaption { "Softness" };

/** What the picture says when the effect has nothing to work with; no title, no card. */
struct Guidance
{
    juce::String title;
    juce::String text;
    bool showRoleButtons = false;
};

/** "Dialogue over music": the factory preset the music role hands out in video editors. */
[[nodiscard]] const juce::String& getDialoguePresetName();

class SpectrumView : public juce::Component
{
public:
    /** What the view reads: the parameter tree, the engine's display, the processor's Link
        counts and mirror flag, and the preset services when there are any. The processor
        provides them all; tests hand in a display and a tree of their own. */
    struct Sources
    {
        juce::AudioProcessorValueTreeState& parameters;
        const dsp::EngineDisplay& display;
        const std::atomic<int>& sendersHeard;
        const std::atomic<int>& receiversFed;
        const std::atomic<bool>& keyMirrorsInput;
        const PresetManager* presets = nullptr;
    };

    /** The two sides of the working range, each with its limit, fade width and softness. */
    enum Side
    {
        noSide = 0,
        lowSide = 1,
        highSide = 2
    };

    /** Which grip of a side lies under the pointer or is dragged. Of no side, nothing. */
    enum Grip
    {
        fadeRegion = 0,      // inside the fade, on none of its handles
        limitLine = 1,       // the limit line or its handle
        fadeWidthHandle = 2, // the diamond at the fade's outer edge
        softnessHandle = 3,  // the round handle on the fade curve
        softnessCurve = 4    // the fade curve itself
    };

    explicit SpectrumView (VelmorProcessor& processor);
    explicit SpectrumView (const Sources& sources);
    ~SpectrumView() override;

    //==============================================================================
    // The editor's interface

    /** One display step of dt seconds (the editor passes 0.001..0.1). */
    void advance (double dt);
    /** Whether the picture must be redrawn now. */
    [[nodiscard]] bool needsRepaint() const;
    /** Redraws what changed (or schedules a full repaint) and measures its own cost. */
    void updatePicture();
    /** Seconds to wait before the next updatePicture. */
    [[nodiscard]] double nextUpdateInterval() const;

    /** A hash of every parameter and processor value the overlays, status line and guidance
        show; a change forces a full repaint. */
    [[nodiscard]] std::uint64_t parameterHash() const;
    /** Records what is now on screen: curve positions, the hash, the deepest-cut tenths. */
    void storePaintedState();

    /** The smoothed cost of a paint and of an update, in milliseconds. */
    [[nodiscard]] double getPaintCostMs() const noexcept { return paintCostMs; }
    [[nodiscard]] double getUpdateCostMs() const noexcept { return updateCostMs; }
    /** The side whose handle is dragged, else noSide. */
    [[nodiscard]] Side getDragSide() const noexcept { return dragSide; }
    /** The side whose fade detail a click keeps open, else noSide. */
    [[nodiscard]] Side getPinnedSide() const noexcept { return pinnedSide; }
    /** The editor's backdrop, drawn behind the picture, and where the view lies in it; the
        background layer is made again with it. */
    void setBackdrop (Backdrop* newBackdrop, juce::Point<float> offset);

    //==============================================================================
    // Coordinate maps (view coordinates)

    [[nodiscard]] float frequencyToX (float hz) const noexcept;
    [[nodiscard]] float xToFrequency (float x) const noexcept;
    /** The level tilted by 3 dB per octave around 1 kHz, over 84 dB below -10 dB. */
    [[nodiscard]] float levelToY (float db, float hz) const noexcept;

    //==============================================================================
    // Cached layers (SpectrumLayers.cpp)

    /** Makes the layers current for scale; true when the images were made anew. */
    bool updateLayers (float scale);
    void computeFadeWeights (float scale);
    void computeLayerColours (float scale);
    void buildGlowKernels (float scale);
    void renderBackgroundLayer (float scale, int firstColumn, int endColumn);
    void renderFillLayer (int firstColumn, int endColumn);
    void drawGrid (juce::Graphics& g) const;
    void drawLimitLines (juce::Graphics& g, bool activeOnly) const;

    //==============================================================================
    // Picture renderer (SpectrumPicture.cpp)

    /** Composes the picture's changed columns (every column with force) into pictureImage
        and adds the changed pixel rectangles (at most 8) to changed. */
    void renderPicture (juce::RectangleList<int>& changed, bool force);
    /** One curve through the points, as a y per pixel column. */
    void curveToColumns (const std::vector<juce::Point<float>>& points, std::vector<float>& out);
    /** Adds points 2 px beyond both plot edges, at the end points' heights. */
    void extendCurveEnds (std::vector<juce::Point<float>>& points) const;
    /** The per-column curves, ridge and key extent and the key points' styles of the shown
        display, which the column loop of renderPicture reads. */
    void prepareColumnCurves();

    //==============================================================================
    // Overlay hooks used by updatePicture

    [[nodiscard]] juce::Rectangle<float> legendHaloBounds() const noexcept;
    /** Whether a curve runs behind the legend. */
    [[nodiscard]] bool legendNeedsHalo() const;

    //==============================================================================
    // Overlays (SpectrumOverlay.cpp): what paint draws over the picture

    /** The halo, limit handles, legend, status line, fade detail, guidance card and hover
        readout; those outside a partial repaint's clip are skipped. */
    void paintOverlays (juce::Graphics& g, juce::Rectangle<int> clip, float scale, bool full);
    void drawLimitHandles (juce::Graphics& g);
    void drawLegend (juce::Graphics& g);
    /** One legend entry at the left of row (consumed): 0 music, 1 key, 2 room. */
    void drawLegendSwatch (juce::Graphics& g, juce::Rectangle<float>& row, int kind, const juce::String& text);
    /** The fade curve of side with its handles and their captions. */
    void drawFadeDetail (juce::Graphics& g, Side side);
    /** The bubble of a limit: its title, value and fade, and where it is drawn. */
    struct FadeBubble
    {
        juce::String title, value, detail;
        juce::Rectangle<float> bounds;
    };
    [[nodiscard]] FadeBubble fadeBubble (Side side) const;
    /** The bubble of side; drawn after the guidance card, so the card never hides it. */
    void drawFadeBubble (juce::Graphics& g, Side side);
    void drawHandleMarker (juce::Graphics& g, juce::Point<float> centre, bool diamond, bool active);
    /** Where a handle's caption goes: beside the handle, outward, kept inside the plot. */
    [[nodiscard]] juce::Rectangle<float> handleCaptionBounds (Side side, juce::Point<float> handle, const juce::String& text) const;
    void drawHandleCaption (juce::Graphics& g, Side side, juce::Point<float> handle, const juce::String& text);
    void drawHoverReadout (juce::Graphics& g);
    /** The three lines of the hover readout at frequency f. */
    [[nodiscard]] juce::StringArray hoverReadoutLines (float f) const;

    //==============================================================================
    // Interaction (SpectrumInteraction.cpp)

    [[nodiscard]] float fadeEdgeX (Side side) const;
    [[nodiscard]] juce::Point<float> limitHandlePosition (Side side) const;
    [[nodiscard]] juce::Point<float> fadeHandlePosition (Side side) const;
    /** The point of side's fade curve at u (0 the fade's outer edge, 1 the limit). */
    [[nodiscard]] juce::Point<float> softnessPointAt (Side side, float u) const;
    /** Where along the fade the softness handle sits: 0.75, or lower down the curve where that
        would put the handle or its caption under a control on the picture. */
    [[nodiscard]] float softnessHandleU (Side side) const;
    [[nodiscard]] juce::Point<float> softnessHandlePosition (Side side) const;
    [[nodiscard]] juce::Rectangle<float> fadeRegionBounds (Side side) const;
    /** (side, grip) under p; (noSide, fadeRegion) for nothing. */
    [[nodiscard]] std::pair<Side, Grip> findHandleAt (juce::Point<float> p) const;
    /** 0 for the low limit's value label, 1 for the high one's, else -1. */
    [[nodiscard]] int findValueLabelAt (juce::Point<float> p) const;
    void showValueEntry (Side side);
    void finishValueEntry (bool commit);
    /** The softness (0..1) whose fade curve passes through (position, value). */
    [[nodiscard]] static float softnessForCurvePoint (float position, float value);
    static void resetToDefault (juce::RangedAudioParameter& p);
    /** The dragged or pinned side, else the hovered one. */
    [[nodiscard]] Side activeSide() const noexcept;
    /** The limit, fade width or softness parameter of side for grip (limitLine,
        fadeWidthHandle, else the softness). */
    [[nodiscard]] juce::RangedAudioParameter* parameterOf (Side side, Grip grip) const noexcept;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    // Role, Link guidance and help (SpectrumGuidance.cpp)

    [[nodiscard]] Guidance computeGuidance() const;
    void updateGuidance();
    /** Lays the card's text out; returns the text's rectangle (the card is drawn larger). */
    [[nodiscard]] juce::Rectangle<float> layoutGuidanceCard (const Guidance& guidance, juce::TextLayout& layout) const;
    void drawGuidanceCard (juce::Graphics& g);
    void drawStatusLine (juce::Graphics& g);
    /** The role buttons' action: Link group A, sending for the key, receiving for the music. */
    void setRole (bool isKey);
    /** Title and text of the hover help for what lies under the pointer. */
    [[nodiscard]] std::pair<juce::String, juce::String> getHelpUnderMouse() const;
    /** The status line's text and dot colour; an empty text draws nothing. */
    [[nodiscard]] std::pair<juce::String, juce::Colour> statusLineText() const;
    /** The status line's pill for its text: centred on the plot, clear of the listen selector. */
    [[nodiscard]] juce::Rectangle<float> statusLinePill (const juce::String& text) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    friend struct SpectrumProbe; // the view's tests set and read its state

    // State, in the order the view's pieces share it.
    VelmorProcessor* processor = nullptr; // null when built from bare sources
    Sources sources;

    juce::RangedAudioParameter* focusLo = nullptr;
    juce::RangedAudioParameter* focusHi = nullptr;
    juce::RangedAudioParameter* edgeLo = nullptr;
    juce::RangedAudioParameter* edgeHi = nullptr;
    juce::RangedAudioParameter* smoothLo = nullptr;
    juce::RangedAudioParameter* smoothHi = nullptr;
    juce::RangedAudioParameter* stereo = nullptr;
    /** Raw values of the parameters the hash covers, in its order. */
    std::array<std::atomic<float>*, 11> hashedParameters {};

    Segmented listenSelector { *sources.parameters.getParameter ("listen"), listenLabels(), fontHeight::size11_5 };
    PillButton keyRoleButton { "This is the dialogue" };
    PillButton musicRoleButton { "This is the music" };
    /** The host's words for the guidance: this process's host; tests put others in. */
    const HostProfile* hostProfile = &getHostProfile();

    juce::Rectangle<float> plotBounds;
    juce::Rectangle<float> legendBounds;

    float shownMusicDb[dsp::kBandCount] {};
    float shownKeyDb[dsp::kBandCount] {};
    float shownCutDb[2][dsp::kBandCount] {};
    float shownKeyWeight[dsp::kBandCount] {};

    int bandCount = dsp::kBandCount;
    float currentMaxCutDb = 0.0f;
    float shownDeepestCutDb = 0.0f;
    double deepestHoldSeconds = 0.0;

    struct PaintedState
    {
        float musicY[dsp::kBandCount] {};
        float cutY[2][dsp::kBandCount] {};
        float keyY[dsp::kBandCount] {};
        float keyWeight[dsp::kBandCount] {};
        float cutDb[dsp::kBandCount] {};
    };
    PaintedState paintedState;
    std::uint64_t paintedHash = 0;
    bool painted = false;
    int paintedDeepestTenths = 0;
    int ticksSincePaint = 0;

    double paintCostMs = 0.0;
    double updateCostMs = 0.0;

    juce::RectangleList<int> dirtyAreas;
    bool legendHaloShown = false;

    Backdrop* backdrop = nullptr; // the editor's, drawn behind the picture
    juce::Point<float> backdropOffset { 0.0f, 64.0f };

    // Render caches
    juce::Image backgroundLayer;
    std::array<float, 9> layerKey {};
    std::vector<float> fadeWeights;
    std::vector<float> rowFade;
    std::vector<int> rowFadeFixed; // rowFade x 4096, what the integer loops read
    std::array<std::vector<int>, 5> glowKernels;
    std::array<int, 4096> noiseDither {};
    juce::Image fillLayer;
    juce::Image pictureImage;
    std::vector<ColumnColours> columnColours;
    std::vector<ColumnRecord> columnCache;
    std::vector<float> rowBlend;
    std::vector<float> rowWeight;
    float layerScale = 0.0f;
    std::array<int, 4> limitColumnSpans {};
    bool pictureCurrent = false;
    std::vector<float> musicColumnY, cutColumnY, keyColumnY;
    std::vector<double> prefixSum;
    std::vector<float> ridge;
    std::vector<float> keyColumnMinY, keyColumnMaxY;
    std::vector<float> keyLowScratch, keyHighScratch;
    std::vector<KeyPointStyle> keyPoints;
    std::vector<ColumnJob> columnJobs; // the changed columns of one render
    std::vector<int> fillTailFrom;     // per column, where its plain fill down to the plot's end starts
    std::vector<juce::Point<float>> musicPoints, cutPoints, keyCurvePoints; // curve scratch

    // Overlay paint state
    juce::Image haloImage;
    float haloScale = 0.0f;
    juce::Rectangle<float> valueLabelBounds[2];

    // Interaction state (hover, drag, pin)
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::Point<float> lastMousePosition;
    bool mouseOver = false;
    Side hoverSide = noSide, dragSide = noSide, pinnedSide = noSide;
    Grip hoverPart = fadeRegion, dragPart = fadeRegion;
    bool dragMoved = false;
    DragGesture gesture; // the dragged grip's, opened once the drag applies
    float dragStartValue = 0.0f;
    float softnessGrabPosition = 0.25f;

    // Guidance card as last laid out (at guidanceLayoutWidth, the plot's width then)
    Guidance shownGuidance;
    juce::TextLayout guidanceLayout;
    juce::Rectangle<float> guidanceTextBounds;
    float guidanceLayoutWidth = -1.0f;

    /** The listen selector's labels: the listen parameter's choices. */
    [[nodiscard]] static juce::StringArray listenLabels();
    /** The constructor's part for the children: listen selector and role buttons. */
    void buildControls();
    /** The role buttons' hover help, in the host profile's words. */
    void setRoleHelp();
    /** The preset services when the view has them (null when built from bare sources). */
    [[nodiscard]] PresetManager* presetServices() const noexcept;
    /** The processor's service lock, held while the view reads or calls the preset services
        (a host thread may restore the state meanwhile); holds nothing without a processor. */
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockPresetServices() const;

    /** The layer key for scale: scale, size and the six fade parameters. */
    [[nodiscard]] std::array<float, 9> currentLayerKey (float scale) const;
    /** A side is active when it is hovered, dragged or pinned. */
    [[nodiscard]] bool isActiveSide (Side side) const noexcept;

    // The steps of renderPicture (SpectrumPicture.cpp)
    /** The scale, rows and glows' reach of a render whose jobs have these kernels. */
    [[nodiscard]] RenderReach renderReach (const ColumnJob& job, int height) const noexcept;
    /** Column c's lines, glows and shading, key line style and rows; keySegment follows the
        key line's points over the columns. */
    [[nodiscard]] ColumnShape shapeColumn (int c, const RenderReach& render, size_t& keySegment) const noexcept;
    /** Fills job with column c's pixel pointers, rows and fixed-point strengths and colours. */
    void fillColumnJob (ColumnJob& job, const ColumnShape& shape, int c, const PictureImages& images,
                        bool fadeProfile) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
} // namespace velmor::ui
