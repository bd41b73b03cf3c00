// The band under the spectrum picture with the controls used most: the clarity ring (the
// target), the Max cut, Mix and Output knobs, and the key-clarity readout, which shows how
// clearly the key comes through with and without the effect, marks the clarity asked for and
// explains in one sentence why the result differs. When a page opens underneath, the ring
// shrinks and slides right while the knobs and the readout fade out. No timer: the editor's
// tick sets the transition and calls refresh.
#pragma once

#include "ui/ClarityRing.h"
#include "ui/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor
{
class VelmorProcessor;
}

namespace velmor::ui
{
class MainColumn : public juce::Component
{
public:
    explicit MainColumn (VelmorProcessor& processor);
    ~MainColumn() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Takes t (clamped to 0..1) when it moved by 1e-4 or more: layout and a full repaint. */
    void setTransition (float t);
    /** Places the ring and the knobs for the current transition. */
    void updateLayout();
    /** The tick: smoothed readings, the ring's cut indicator and the explanation, repainting
        only the readout and only when what it shows changed. */
    void refresh (double dt);
    /** One row of the readout: label, whole percentage and a track filled to value. */
    void drawClarityRow (juce::Graphics& g, const juce::String& label, float value, float labelCentreY,
                         float trackTop, bool highlighted) const;

    /** The readout's opacity for the current transition: gone once the page area is 45 % open. */
    [[nodiscard]] float readoutOpacity() const noexcept;
    /** The area a readout change repaints: the readout box grown by 4 px. */
    [[nodiscard]] juce::Rectangle<int> readoutRepaintArea() const noexcept;

    [[nodiscard]] ClarityRing& getRing() noexcept { return ring; }
    [[nodiscard]] Knob& getDepthKnob() noexcept { return depthKnob; }
    [[nodiscard]] Knob& getMixKnob() noexcept { return mixKnob; }
    [[nodiscard]] Knob& getOutputKnob() noexcept { return outputKnob; }
    [[nodiscard]] juce::Rectangle<float> getReadoutBox() const noexcept { return readoutBox; }
    [[nodiscard]] const juce::String& getExplanation() const noexcept { return explanation; }
    [[nodiscard]] float getClarityWithoutShown() const noexcept { return clarityWithoutShown; }
    [[nodiscard]] float getClarityWithShown() const noexcept { return clarityWithShown; }

    /** One smoothing step of a shown clarity reading towards the engine's reading (-1 =
        none; a reading that is not a number counts as none): eased by c while both are known,
        a fresh reading shown at once, and a reading that went away falling by fallStep until
        it turns to none below 0. */
    [[nodiscard]] static float smoothClarity (float shown, float reading, float c, float fallStep) noexcept;

private:
    VelmorProcessor& processor;
    ClarityRing ring;
    Knob depthKnob;
    Knob mixKnob;
    Knob outputKnob;

public:
    /** How far the page area is open, 0..1; moved through setTransition. */
    float transition = 0.0f;

private:
    /** The sentence for this tick, advancing the hold timers by dt. */
    [[nodiscard]] juce::String nextExplanation (double dt);
    /** Advances outsideLimitsTime; true once the key has been strongest outside the limits
        for 3 s, with below telling on which side. */
    bool keyOutsideLimits (double dt, bool& below);

    float clarityWithoutShown = -1.0f;
    float clarityWithShown = -1.0f;
    float paintedWithout = -2.0f;
    float paintedWith = -2.0f;
    float paintedTarget = -1.0f;
    juce::Rectangle<float> readoutBox { 93.0f, 70.0f, 320.0f, 150.0f };
    juce::String explanation;
    double shortfallTime = 0.0;
    double alreadyClearTime = 0.0;
    double outsideLimitsTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainColumn)
};

} // namespace velmor::ui
