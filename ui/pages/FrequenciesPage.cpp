/*
 * Lets the user set where in the spectrum the effect works, or derive the two limits from what the
 * key has played. Control starts in refresh, which enables the fit button once the engine reports
 * enough key history. A click runs fitToKey, which copies the engine's long-term levels, hands
 * them to the stateless fitLimits and writes its two results back as parameters. resized has to
 * run before paint, because it stores the header rectangles that paint draws into.
 */
#include "ui/pages/FrequenciesPage.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/Help.h"
#include "ui/views/KeyScore.h"

#include <algorithm>
#include <array>

namespace velmor::ui
{
namespace
{
constexpr int kClosingReach = 3; // 7 bands: the band and three on each side
} // namespace

bool fitLimits (const float* longTermKeyDb, int n, float& lowHz, float& highHz) noexcept
{
    // The clamp keeps the loops inside the fixed arrays, but it also raises a small count to 8, so
    // longTermKeyDb must hold at least eight values whatever n says.
    n = std::clamp (n, 8, dsp::kBandCount);
    std::array<float, dsp::kBandCount> score {}, dilated {}, closed {};
    for (int i = 0; i < n; ++i)
        score[static_cast<std::size_t> (i)] = tiltedKeyScore (longTermKeyDb[i], i);

    // Closing: a maximum over 7 bands, then a minimum, fills dips of up to six bands.
    for (int j = 0; j < n; ++j)
    {
        // std::max keeps d when a comparison with NaN is false, so a NaN score is passed over. A
        // window with nothing else stays at -1e9 and ends in the -110 dB refusal below.
        float d = -1.0e9f;
        for (int i = std::max (j - kClosingReach, 0); i <= std::min (j + kClosingReach, n - 1); ++i)
            d = std::max (d, score[static_cast<std::size_t> (i)]);
        dilated[static_cast<std::size_t> (j)] = d;
    }
    // Needs the finished dilated array, hence a second pass. The minimum takes back the bands by
    // which the maximum widened a strong region, while narrow dips stay filled and cannot stop the
    // walk from the peak.
    for (int j = 0; j < n; ++j)
    {
        float c = 1.0e9f;
        for (int i = std::max (j - kClosingReach, 0); i <= std::min (j + kClosingReach, n - 1); ++i)
            c = std::min (c, dilated[static_cast<std::size_t> (i)]);
        closed[static_cast<std::size_t> (j)] = c;
    }

    int peak = 0;
    for (int j = 1; j < n; ++j)
        if (closed[static_cast<std::size_t> (j)] > closed[static_cast<std::size_t> (peak)])
            peak = j;
    const float peakScore = closed[static_cast<std::size_t> (peak)];
    if (! (peakScore >= -110.0f))
        return false;

    // A peak of -40 gives a threshold of -64. Each walk stops at the first band under it, so
    // another strong region beyond a wide gap stays outside the limits.
    const float threshold = peakScore - 24.0f;
    int lo = peak, hi = peak;
    while (lo > 0 && closed[static_cast<std::size_t> (lo - 1)] >= threshold)
        --lo;
    while (hi < n - 1 && closed[static_cast<std::size_t> (hi + 1)] >= threshold)
        ++hi;

    // When the region touches an end, lo - 1 is -1 or hi + 1 is n, so bandCentreHz is also called
    // outside 0 to n - 1.
    lowHz = dsp::bandCentreHz (lo - 1);
    if (lowHz < 25.0f)
        lowHz = 20.0f;
    highHz = dsp::bandCentreHz (hi + 1);
    if (highHz > 18000.0f)
        highHz = 20480.0f;
    highHz = std::max (lowHz * 1.26f, highHz);
    return true;
}

FrequenciesPage::FrequenciesPage (VelmorProcessor& p)
    : processor (p),
      lowLimitKnob (*getParam (p, ids::focuslo), "Limit", Knob::Polarity::unipolar),
      lowFadeKnob (*getParam (p, ids::edgelo), "Fade", Knob::Polarity::unipolar),
      lowSoftnessKnob (*getParam (p, ids::smoothlo), "Softness", Knob::Polarity::unipolar),
      highLimitKnob (*getParam (p, ids::focushi), "Limit", Knob::Polarity::unipolar),
      highFadeKnob (*getParam (p, ids::edgehi), "Fade", Knob::Polarity::unipolar),
      highSoftnessKnob (*getParam (p, ids::smoothhi), "Softness", Knob::Polarity::unipolar),
      cutWidthKnob (*getParam (p, ids::spread), "Cut width", Knob::Polarity::unipolar)
{
    for (auto* knob : { &lowLimitKnob, &lowFadeKnob, &lowSoftnessKnob, &highLimitKnob, &highFadeKnob,
                        &highSoftnessKnob, &cutWidthKnob })
        addAndMakeVisible (knob);
    addAndMakeVisible (fitButton);
    setKnobDiameters ({ &lowLimitKnob, &lowFadeKnob, &lowSoftnessKnob, &highLimitKnob, &highFadeKnob,
                        &highSoftnessKnob, &cutWidthKnob });

    setHelp (fitButton, "Fit to the key", "Puts the limits around where the key is strong, from what it played "
                                          "in the last seconds. Play the key first.");
    setHelp (lowLimitKnob, "Low limit", "Velmor works only above this frequency. You can also drag it in the picture.");
    setHelp (lowFadeKnob, "Low fade", "How far below the low limit Velmor fades out, in octaves.");
    setHelp (lowSoftnessKnob, "Low softness", "The shape of the low fade: soft shoulders, or a straight ramp at 0 %.");
    setHelp (highLimitKnob, "High limit", "Velmor works only below this frequency. You can also drag it in the picture.");
    setHelp (highFadeKnob, "High fade", "How far above the high limit Velmor fades out, in octaves.");
    setHelp (highSoftnessKnob, "High softness", "The shape of the high fade: soft shoulders, or a straight ramp at 0 %.");
    setHelp (cutWidthKnob, "Cut width", "How wide each cut is around the key's notes. Wider sounds smoother; "
                                        "narrower is more precise.");

    fitButton.onClick = [this] { fitToKey(); };
}

FrequenciesPage::~FrequenciesPage() = default;

void FrequenciesPage::fitToKey()
{
    const auto& display = processor.engine.display;
    std::array<float, dsp::kBandCount> levels {};
    for (int i = 0; i < dsp::kBandCount; ++i)
        levels[static_cast<std::size_t> (i)] = display.longTermKeyDb[i].load (std::memory_order_relaxed);

    float low = 0.0f, high = 0.0f;
    // An enabled button does not guarantee a result: a long but very quiet history ends here, with
    // the parameters untouched and no undo entry.
    if (! fitLimits (levels.data(), processor.engine.bands.activeCount, low, high))
        return;
    setParamWithGesture (getParam (processor, ids::focuslo), low);
    setParamWithGesture (getParam (processor, ids::focushi), high);
    // Both parameters are written before the push, so one history entry covers the pair. The lock
    // is held until the function returns.
    const auto lock = processor.lockServices();
    processor.history.push();
}

void FrequenciesPage::resized()
{
    // The content is 764 wide (664 + 100 for the last knob) and 138 high (30 down to the knobs
    // plus 108); a page 1000 wide gives b = 118. The fit button is centred over the cut width
    // knob: 655 + 59 and 664 + 50 are both 714.
    const int b = (getWidth() - 764) / 2;
    const int a = (getHeight() - 138) / 2;
    lowHeader = juce::Rectangle<int> (b, a, 300, 16).toFloat();
    highHeader = juce::Rectangle<int> (b + 326, a, 300, 16).toFloat();
    layoutKnobRow ({ b, a + 30, 300, 108 }, { &lowLimitKnob, &lowFadeKnob, &lowSoftnessKnob }, 100);
    layoutKnobRow ({ b + 326, a + 30, 300, 108 }, { &highLimitKnob, &highFadeKnob, &highSoftnessKnob }, 100);
    cutWidthKnob.setBounds (b + 664, a + 30, 100, 108);
    fitButton.setBounds (b + 655, a - 5, 118, 26);
}

void FrequenciesPage::paint (juce::Graphics& g)
{
    paintCard (g);
    drawSectionHeader (g, "Low", lowHeader);
    drawSectionHeader (g, "High", highHeader);
}

void FrequenciesPage::refresh (double)
{
    const bool has = processor.engine.display.keyHistorySeconds.load (std::memory_order_relaxed) >= 1.0f;
    // Leaves the button alone while nothing changes, so the ticks in between do not set its state
    // again.
    if (fitApplied && has == fitEnabled)
        return;
    fitApplied = true;
    fitEnabled = has;
    fitButton.setEnabled (has);
    fitButton.setAlpha (has ? 1.0f : 0.35f);
}
} // namespace velmor::ui
