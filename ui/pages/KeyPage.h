// The Key page: what of the key asks for room (its noise, esses and tails left out, and a
// tilt towards highs or lows) and the key's bands as the engine hears them: each band's level
// as a bar, with the part that counts lit over it.
#pragma once

#include "ui/Knob.h"
#include "ui/pages/Page.h"

#include <optional>

namespace velmor::ui
{
/** One band's bar on the Key page: the whole bar and, over it from the bottom, the share of
    it that counts, lit at countedAlpha (an empty counted share draws nothing). */
struct BandBar
{
    juce::Rectangle<float> whole;
    juce::Rectangle<float> counted;
    float countedAlpha = 0.0f;
};

class KeyPage : public Page
{
public:
    explicit KeyPage (VelmorProcessor& processor);
    ~KeyPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh (double dt) override;

    /** Band i's bar from the engine's key level and weight: none beyond the active bands and
        for a level that gives less than a pixel or is not a number. */
    [[nodiscard]] std::optional<BandBar> bandBar (int band) const;

    /** The area the bars' repaint covers each tick: the band area grown by 2 px. */
    [[nodiscard]] juce::Rectangle<int> barsRepaintArea() const noexcept;

    [[nodiscard]] Knob& getNoiseKnob() noexcept { return noiseKnob; }
    [[nodiscard]] Knob& getEssesKnob() noexcept { return essesKnob; }
    [[nodiscard]] Knob& getTailsKnob() noexcept { return tailsKnob; }
    [[nodiscard]] Knob& getTiltKnob() noexcept { return tiltKnob; }
    [[nodiscard]] juce::Rectangle<float> getBandPanel() const noexcept { return bandPanel; }
    [[nodiscard]] juce::Rectangle<float> getBandCaption() const noexcept { return bandCaption; }
    [[nodiscard]] juce::Rectangle<float> getBandArea() const noexcept { return bandArea; }
    [[nodiscard]] juce::Rectangle<float> getLeaveOutHeader() const noexcept { return leaveOutHeader; }

private:
    void paintBands (juce::Graphics& g) const;

    VelmorProcessor& processor;
    Knob noiseKnob;
    Knob essesKnob;
    Knob tailsKnob;
    Knob tiltKnob;
    juce::Rectangle<float> bandPanel, bandCaption, bandArea, leaveOutHeader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyPage)
};
} // namespace velmor::ui
