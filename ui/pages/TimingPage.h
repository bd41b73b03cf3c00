// The Timing page: how the cuts move in time. The motion picture, the Auto timing switch, a
// status line and the Attack, Hold, Release, Smooth and Lookahead knobs.
#pragma once

#include "ui/Knob.h"
#include "ui/Switch.h"
#include "ui/pages/Page.h"
#include "ui/views/MotionView.h"

#include <tuple>

namespace velmor::ui
{
class TimingPage : public Page
{
public:
    explicit TimingPage (VelmorProcessor& processor);
    ~TimingPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh (double dt) override;

    [[nodiscard]] MotionView& getView() noexcept { return view; }
    [[nodiscard]] Switch& getAutoSwitch() noexcept { return autoSwitch; }
    [[nodiscard]] Knob& getAttackKnob() noexcept { return attackKnob; }
    [[nodiscard]] Knob& getHoldKnob() noexcept { return holdKnob; }
    [[nodiscard]] Knob& getReleaseKnob() noexcept { return releaseKnob; }
    [[nodiscard]] Knob& getSmoothKnob() noexcept { return smoothKnob; }
    [[nodiscard]] Knob& getLookaheadKnob() noexcept { return lookaheadKnob; }
    [[nodiscard]] juce::Rectangle<float> getStatusBox() const noexcept { return statusBox; }
    [[nodiscard]] int getStatus() const noexcept { return status; }
    [[nodiscard]] juce::String statusText() const;
    /** Compares what the picture shows now with what it showed at its last repaint and keeps
        it; true when it moved (refresh then repaints the picture). */
    bool takePictureChange();

private:
    /** The timing settings the picture shows: hold, attack, release, smooth, lookahead, Auto. */
    using Shown = std::tuple<float, float, float, float, float, bool>;

    MotionView view;
    VelmorProcessor& processor;
    Switch autoSwitch;
    Knob attackKnob;
    Knob holdKnob;
    Knob releaseKnob;
    Knob smoothKnob;
    Knob lookaheadKnob;
    Shown painted { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, false };
    int status = -1;
    juce::Rectangle<float> statusBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimingPage)
};
} // namespace velmor::ui
