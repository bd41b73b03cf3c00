// The Stereo page: how the two channels share the cut. The mode (Linked, Mid / Side,
// Left / Right), the Mid and Side amounts, which only count in Mid / Side and are dimmed
// otherwise, and a paragraph saying what the current mode does.
#pragma once

#include "ui/Knob.h"
#include "ui/Segmented.h"
#include "ui/pages/Page.h"

namespace velmor::ui
{
class StereoPage : public Page
{
public:
    explicit StereoPage (VelmorProcessor& processor);
    ~StereoPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh (double dt) override;

    /** The paragraph for a stereo mode (0 Linked, 1 Mid / Side, anything else Left / Right). */
    [[nodiscard]] static juce::String paragraphFor (int mode);

    [[nodiscard]] Segmented& getModeSelector() noexcept { return modeSelector; }
    [[nodiscard]] Knob& getMidKnob() noexcept { return midKnob; }
    [[nodiscard]] Knob& getSideKnob() noexcept { return sideKnob; }
    [[nodiscard]] juce::Rectangle<float> getParagraphBox() const noexcept { return paragraphBox; }

private:
    [[nodiscard]] int currentMode() const;

    VelmorProcessor& processor;
    Segmented modeSelector;
    Knob midKnob;
    Knob sideKnob;
    juce::Rectangle<float> paragraphBox;
    int shownMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoPage)
};
} // namespace velmor::ui
