// The Frequencies page: where in the spectrum the effect works. A low and a high limit, each
// with a fade width and a fade softness, the cut width, and "Fit to the key", which puts the
// limits around the part of the spectrum where the key has been strong.
#pragma once

#include "ui/Knob.h"
#include "ui/PillButton.h"
#include "ui/pages/Page.h"

namespace velmor::ui
{
class FrequenciesPage : public Page
{
public:
    explicit FrequenciesPage (VelmorProcessor& processor);
    ~FrequenciesPage() override;

    /** Puts the limits around the key's strong region of the long-term key levels, as two
        gestures and one undo entry; nothing without a usable key history. */
    void fitToKey();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh (double dt) override;

    [[nodiscard]] Knob& getLowLimitKnob() noexcept { return lowLimitKnob; }
    [[nodiscard]] Knob& getLowFadeKnob() noexcept { return lowFadeKnob; }
    [[nodiscard]] Knob& getLowSoftnessKnob() noexcept { return lowSoftnessKnob; }
    [[nodiscard]] Knob& getHighLimitKnob() noexcept { return highLimitKnob; }
    [[nodiscard]] Knob& getHighFadeKnob() noexcept { return highFadeKnob; }
    [[nodiscard]] Knob& getHighSoftnessKnob() noexcept { return highSoftnessKnob; }
    [[nodiscard]] Knob& getCutWidthKnob() noexcept { return cutWidthKnob; }
    [[nodiscard]] PillButton& getFitButton() noexcept { return fitButton; }
    [[nodiscard]] juce::Rectangle<float> getLowHeader() const noexcept { return lowHeader; }
    [[nodiscard]] juce::Rectangle<float> getHighHeader() const noexcept { return highHeader; }

private:
    VelmorProcessor& processor;
    Knob lowLimitKnob;
    Knob lowFadeKnob;
    Knob lowSoftnessKnob;
    Knob highLimitKnob;
    Knob highFadeKnob;
    Knob highSoftnessKnob;
    Knob cutWidthKnob;
    PillButton fitButton { "Fit to the key" };
    juce::Rectangle<float> lowHeader, highHeader;
    bool fitEnabled = false;
    bool fitApplied = false; // the first tick applies the enablement whatever it is

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequenciesPage)
};

/** The limits that fit a key: from the tilted long-term levels of the first n bands, closed
    over 7 bands (maximum, then minimum), the region within 24 dB of the peak; low and high
    limit a sixth of an octave outside its end bands (20 Hz below 25 Hz, 20480 Hz above
    18 kHz, the high at least 1.26 times the low). False when the peak is below -110 dB. */
bool fitLimits (const float* longTermKeyDb, int n, float& lowHz, float& highHz) noexcept;
} // namespace velmor::ui
