// The plug-in window: holds the editor content at its design size of 1120 x 720 and scales it
// as a whole to the window (0.6 to 2.0 times, kept in the processor's windowScale and, once the
// host has answered a change, in the start file). It is the clock of the whole interface: a
// vertical-blank callback steps the spectrum picture and ticks the column, the visible page,
// the header and the status values, faster while the user interacts; a 250 ms timer turns
// each finished mouse gesture into one undo entry. It listens to the mouse events of all its
// children to show hover help in the status strip, shows notices and the overlays, and decides
// where the keyboard goes (HostKeyboard.h): to a text field while one is edited, else to the
// host.
#pragma once

#include "processor/VelmorProcessor.h"
#include "ui/FinishedGesture.h"
#include "ui/HelpOverlay.h"
#include "ui/HostKeyboard.h"
#include "ui/SaveOverlay.h"
#include "ui/Typefaces.h"
#include "ui/VelmorLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velmor
{
namespace ui
{
/** The page names, in the page index order shared by the tab bar, the stored page and the hover
    help: 0 Sensitivity, 1 Timing, 2 Frequencies, 3 Key, 4 Stereo. */
[[nodiscard]] const juce::StringArray& pageNames();
/** One line per page, shown as hover help of its tab. */
[[nodiscard]] const juce::StringArray& pageDescriptions();
} // namespace ui

class VelmorEditor final : public juce::AudioProcessorEditor,
                           public juce::Timer,
                           public ui::FinishedGestureSink,
                           private juce::FocusChangeListener
{
public:
    class Content;

    static constexpr int designWidth = 1120;
    static constexpr int designHeight = 720;
    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 2.0f;
    /** The frame callback's thresholds: the spectrum steps and the fast tick at most every
        1/62 s, the slow tick every 1/31 s, each less a tolerance for display timers that fire a
        little early (the framework's Linux timer at 60 Hz fires every 16 ms, under 1/62 s). */
    static constexpr double fastInterval = 1.0 / 62.0;
    static constexpr double slowInterval = 1.0 / 31.0;
    static constexpr double frameTolerance = 0.002;
    /** A notice owns the status strip this long (ms). */
    static constexpr juce::uint32 noticeMs = 4000;
    /** A scale chosen from the settings menu is stored this long after the window was asked for
        it (ms), so that the start file gets the size the host's window took. */
    static constexpr juce::uint32 scaleAnswerMs = 200;

    /** Built only by VelmorProcessor::createEditor (and the tests). */
    explicit VelmorEditor (VelmorProcessor& p);
    ~VelmorEditor() override;

    /** Clamps the scale to 0.6..2.0, stores it in the processor and sizes the window to it. */
    void applyWindowScale (float scale);
    /** The settings menu's choice: applied, and stored in the start file once the host answered. */
    void chooseWindowScale (float scale);
    /** The frame callback, t in seconds. */
    void onVBlank (double timeStamp);
    /** One UI tick, dt in seconds (0.001..0.1). */
    void tick (double dt);
    /** Shows the help of the component under the pointer (null: the default text). */
    void updateHoverHelp (juce::Component* hovered);
    /** A notice in the status strip that hovering leaves alone for 4 s. */
    void showNotice (const juce::String& title, const juce::String& text);
    void showSaveOverlay();
    void showHelp();
    /** The overlays' close actions: the overlay goes once its own event handler has returned. */
    void closeSaveOverlayLater();
    void closeHelpLater();

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Escape while a side of the spectrum picture is pinned unpins it; every other key goes on
        to the host. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** A gesture finished without the mouse (a typed value, a menu choice): the timer makes its
        undo entry. */
    void noteFinishedGesture() noexcept override { gesturePending = true; }
    /** A press elsewhere committed a typed value: its undo entry now, before the press acts. */
    void commitFinishedGesture() override;
    /** Every 250 ms: the undo entry of a finished gesture, a chosen scale's start-file write,
        and the host's keyboard. */
    void timerCallback() override;

    /** The text field being edited: the save overlay's name field or an open value field. */
    [[nodiscard]] juce::TextEditor* getTypingField() const;

    [[nodiscard]] Content& getContent() noexcept { return *content; }

    /** The clocks the frame callback and the notices read: the framework's high-resolution
        counter in seconds and its millisecond counter. Tests put their own in. */
    std::function<double()> secondsClock { [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; } };
    std::function<juce::uint32()> millisecondClock { [] { return juce::Time::getMillisecondCounter(); } };

private:
    friend struct EditorProbe; // the frame-clock and undo tests read the timing state

    /** Step 3 of the frame callback: whether a pressed button over the window, or a pointer over
        the spectrum picture, makes the user count as interacting now. */
    [[nodiscard]] bool userIsInteracting() const;
    /** A start-file write of the scale, only under a wrapper (not in tests). */
    void saveScaleWhenWrapped();
    /** Holds the keyboard focus while the spectrum picture has a pinned side (for Escape),
        and lets it go once nothing is pinned. */
    void followSpectrumPin();
    /** A typing field keeps the keyboard inside the editor; the host gets it when the editor
        has no use for it. */
    void globalFocusChanged (juce::Component* focused) override;
    void followKeyboard();

    VelmorProcessor& processor;
    std::shared_ptr<ui::Typefaces> typefaces;
    ui::VelmorLookAndFeel lookAndFeel;
    std::unique_ptr<Content> content;
    std::unique_ptr<ui::SaveOverlay> saveOverlay;
    std::unique_ptr<ui::HelpOverlay> helpOverlay;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    juce::VBlankAttachment vblank;
    double lastTickTime = 0.0;
    double lastSpectrumTime = 0.0;
    double lastInteractionTime = -10.0;
    bool gesturePending = false;
    /** Millisecond counter at which a chosen scale is stored; 0 for none. */
    juce::uint32 scaleSaveAt = 0;
    int tickCountdown = 0;
    float scaleAtOpen = 1.0f;
    /** Millisecond counter until which a notice owns the strip; 0 for none. Compared by signed
        32-bit difference, so it survives the counter's wrap-around. */
    juce::uint32 noticeUntil = 0;
    juce::String lastStatusText;
    ui::HostKeyboard hostKeyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorEditor)
};
} // namespace velmor
