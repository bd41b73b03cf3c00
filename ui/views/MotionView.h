// The Timing page's picture: how far the music is turned down while a short burst of the key
// plays and after it stops, worked out with the engine's own envelope (its coefficients and
// its step), on a time axis that is close to linear near 0 and logarithmic beyond. With Auto
// timing on, a dashed curve shows how the music comes back after a key that held. The Attack
// and Release handles sit where the cut reaches 63.2 % and where it has fallen back to 36.8 %
// of its peak; dragging them sideways changes attack and release.
#pragma once

#include "ui/views/ViewParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace velmor
{
class VelmorProcessor;
}

namespace velmor::ui
{
/** One simulated key burst; times in ms from the moment the key becomes audible. */
struct MotionScenario
{
    std::vector<float> samples; // cut per step, 0 (untouched) to 1 (fully down)
    float startMs = 0.0f;       // time of the first sample
    float burstMs = 0.0f;       // length of the key burst
    float spanMs = 0.0f;        // length of the simulated window
    float stepMs = 0.0f;        // time between two samples
    float attackMarkMs = 0.0f;  // where the cut first reaches 63.2 %
    float releaseMarkMs = 0.0f; // where it has fallen back to 36.8 % of its peak
    float attackMarkCut = 0.0f; // the cut at each mark, where its handle sits on the curve
    float releaseMarkCut = 0.0f;
};

/** "1.5 s" from 1000 ms, "4.0 ms" below 10 ms, else "180 ms", "12.5 ms". */
[[nodiscard]] juce::String formatTimeLabel (float ms);

class MotionView : public juce::Component
{
public:
    enum Handle
    {
        none = 0,
        attackHandle = 1,
        releaseHandle = 2
    };

    explicit MotionView (VelmorProcessor& processor);
    ~MotionView() override;

    /** The burst as the current settings move the cut (at most 3001 steps). */
    [[nodiscard]] MotionScenario buildScenario() const;
    /** The return after a key that held, over the scenario's steps; empty with Auto timing off. */
    [[nodiscard]] std::vector<float> simulate (const MotionScenario& scenario) const;

    [[nodiscard]] float timeToX (const MotionScenario& scenario, float ms) const noexcept;
    /** y of a cut value v (0 at the top, a full cut 86 % of the way down). */
    [[nodiscard]] float cutToY (float v) const noexcept;
    /** Where a handle is drawn for a scenario: on the cut curve at its mark. */
    [[nodiscard]] juce::Point<float> handlePosition (const MotionScenario& scenario, int handle) const;
    [[nodiscard]] int findHandleAt (juce::Point<float> p) const;
    /** x of the first sample drawn at or below y, else the plot's right edge. */
    [[nodiscard]] float firstCrossingX (const MotionScenario& scenario, float y) const;

    /** The box of "A held key" beside the held-key curve (simulate's values): right of the
        last point still at 60 % or more where the text fits there; else, clear of both curves
        and of the other labels, right of the nearest earlier point of the curve, under it, or
        along the plot's bottom at its right end; empty when it fits nowhere. */
    [[nodiscard]] juce::Rectangle<float> heldKeyLabelBox (const MotionScenario& scenario, const std::vector<float>& held) const;
    /** The part of a handle's label box its text takes up. */
    [[nodiscard]] juce::Rectangle<float> handleLabelArea (const MotionScenario& scenario, int handle) const;

    [[nodiscard]] bool autoTimingIsOn() const;
    [[nodiscard]] int getHoveredHandle() const noexcept { return hoveredHandle; }
    [[nodiscard]] std::pair<juce::String, juce::String> getHelpText() const;
    [[nodiscard]] juce::Rectangle<float> getPlot() const noexcept { return plot; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** Points of samples from index `from` on, one per 0.4 px besides the first and last. */
    [[nodiscard]] juce::Path curveThrough (const MotionScenario& scenario, const std::vector<float>& values,
                                           std::size_t from, std::vector<juce::Point<float>>* points) const;
    void paintGrid (juce::Graphics& g, const MotionScenario& scenario) const;
    void paintLookahead (juce::Graphics& g, const MotionScenario& scenario, float lookaheadMs) const;
    void drawHandle (juce::Graphics& g, const MotionScenario& scenario, int handle) const;
    [[nodiscard]] juce::String handleLabel (int handle) const;
    /** A handle's label goes right of it (from 9 px, in a 96 px box) unless that leaves the plot. */
    [[nodiscard]] bool labelGoesRight (juce::Point<float> handleAt) const noexcept;
    /** The held-key points that are drawn: from the end of the key on, thinned. */
    [[nodiscard]] juce::Path heldCurve (const MotionScenario& scenario, const std::vector<float>& held,
                                        std::vector<juce::Point<float>>* points) const;

    juce::RangedAudioParameter* attack = nullptr;
    juce::RangedAudioParameter* hold = nullptr;
    juce::RangedAudioParameter* release = nullptr;
    juce::RangedAudioParameter* smooth = nullptr;
    juce::RangedAudioParameter* lookahead = nullptr;
    juce::RangedAudioParameter* autotime = nullptr;

    juce::Rectangle<float> plot;
    int hoveredHandle = none;
    int draggedHandle = none;
    float valueAtGrab = 0.0f;
    DragGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionView)
};
} // namespace velmor::ui
