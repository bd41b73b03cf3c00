// The Sensitivity page: how strongly the effect reacts to the key's level. The response
// picture, the Auto switch (the engine finds Start and Range itself), a status line and the
// Start, Range, Softness and Curve knobs. Grabbing Start or Range while Auto is on hands the
// automatic values over to the user and turns Auto off.
#pragma once

#include "ui/Knob.h"
#include "ui/Switch.h"
#include "ui/pages/Page.h"
#include "ui/views/ResponseView.h"

#include <tuple>

namespace velmor::ui
{
class SensitivityPage : public Page
{
public:
    explicit SensitivityPage (VelmorProcessor& processor);
    ~SensitivityPage() override;

    /** With Auto on: Start and Range take the engine's automatic values, then Auto goes
        off, each a gesture of its own. Nothing with Auto off. */
    void takeOverFromAuto();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh (double dt) override;

    [[nodiscard]] ResponseView& getView() noexcept { return view; }
    [[nodiscard]] Switch& getAutoSwitch() noexcept { return autoSwitch; }
    [[nodiscard]] Knob& getStartKnob() noexcept { return startKnob; }
    [[nodiscard]] Knob& getRangeKnob() noexcept { return rangeKnob; }
    [[nodiscard]] Knob& getSoftnessKnob() noexcept { return softnessKnob; }
    [[nodiscard]] Knob& getCurveKnob() noexcept { return curveKnob; }
    [[nodiscard]] juce::Rectangle<float> getStatusBox() const noexcept { return statusBox; }
    [[nodiscard]] juce::String statusText() const;
    /** Compares what the picture shows now with what it showed at its last repaint and keeps
        it; true when it moved (refresh then repaints the picture). */
    bool takePictureChange();

private:
    /** What the picture shows, quantised as it is compared: the key dot, Start and Range in
        quarter dB, softness, curve and Auto. */
    using Shown = std::tuple<int, int, int, float, float, bool>;

    [[nodiscard]] bool autoIsOn() const;
    void setStartAndRangeHelp (bool autoOn);

    ResponseView view;
    VelmorProcessor& processor;
    Switch autoSwitch;
    Knob startKnob;
    Knob rangeKnob;
    Knob softnessKnob;
    Knob curveKnob;
    Shown painted { 0, 0, 0, -1.0f, -1.0f, false };
    bool autoShown = false;
    juce::Rectangle<float> statusBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensitivityPage)
};
} // namespace velmor::ui
