/*
 * Shows how the engine hears the key and offers the knobs that decide what of it counts. The
 * engine publishes band levels and weights as atomics; refresh requests a repaint of the bar area
 * on each tick while the page is showing, and paintBands then reads the current values through
 * bandBar. No band data is kept in the page, so a bar reflects the moment of painting. The
 * rectangles come from resized, which must run before the first paint.
 */
#include "ui/pages/KeyPage.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr float kFloorDb = -84.0f; // the bars' bottom; a key below it everywhere is no key
constexpr float kRangeDb = 78.0f;  // from the floor to a full bar
constexpr float kBarCorner = 1.2f;
} // namespace

KeyPage::KeyPage (VelmorProcessor& p)
    : processor (p),
      noiseKnob (*getParam (p, ids::tonal), "Noise", Knob::Polarity::unipolar),
      essesKnob (*getParam (p, ids::sibilance), "Esses", Knob::Polarity::unipolar),
      tailsKnob (*getParam (p, ids::tails), "Tails", Knob::Polarity::unipolar),
      tiltKnob (*getParam (p, ids::tilt), "Tilt", Knob::Polarity::bipolar)
{
    for (auto* knob : { &noiseKnob, &essesKnob, &tailsKnob, &tiltKnob })
        addAndMakeVisible (knob);
    setKnobDiameters ({ &noiseKnob, &essesKnob, &tailsKnob, &tiltKnob });

    setHelp (noiseKnob, "Noise", "Leaves noise in the key out, such as breaths, hiss and bleed. "
                                 "Only its notes and tones ask for room.");
    setHelp (essesKnob, "Esses", "Leaves 's' and 't' sounds out, so they don't punch holes in the music's highs.");
    setHelp (tailsKnob, "Tails", "Leaves the key's fading tails out, such as reverb and ringing notes.");
    setHelp (tiltKnob, "Tilt", "Makes the key count more in the highs (+) or in the lows (" + minusSign() + ").");
}

KeyPage::~KeyPage() = default;

juce::Rectangle<int> KeyPage::barsRepaintArea() const noexcept
{
    return bandArea.expanded (2.0f).toNearestInt();
}

void KeyPage::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int a = (h - 138) / 2;
    // The layout is designed for a width of 838, where b is 0. The band panel stays at the left
    // edge, while the knob groups shift right by half of any extra width.
    const int b = (w - 838) / 2;
    bandPanel = juce::Rectangle<int> (12, 12, 352, h - 24).toFloat();
    bandCaption = juce::Rectangle<int> (28, 22, 320, 16).toFloat();
    bandArea = juce::Rectangle<int> (28, 48, 320, h - 74).toFloat();
    leaveOutHeader = juce::Rectangle<int> (b + 380, a, 312, 16).toFloat();
    layoutKnobRow ({ b + 380, a + 30, 312, 108 }, { &noiseKnob, &essesKnob, &tailsKnob }, 104);
    tiltKnob.setBounds (b + 722, a + 30, 104, 108);
}

void KeyPage::paint (juce::Graphics& g)
{
    paintCard (g);
    drawPanel (g, bandPanel, 12.0f);
    drawSectionHeader (g, "Leave out of the key", leaveOutHeader);

    g.setFont (makeFont (fontHeight::size10_5, regular));
    g.setColour (Palette::textDim);
    g.drawText ("The key as Velmor hears it", bandCaption, juce::Justification::centredLeft, false);

    paintBands (g);
}

void KeyPage::paintBands (juce::Graphics& g) const
{
    const auto& display = processor.engine.display;
    const int n = std::clamp (display.activeBandCount.load (std::memory_order_relaxed), 0, dsp::kBandCount);
    float loudest = -1.0e9f;
    for (int i = 0; i < n; ++i)
        loudest = std::max (loudest, display.keyLevelDb[i].load (std::memory_order_relaxed));

    if (n <= 0 || loudest < kFloorDb)
    {
        g.setFont (makeFont (fontHeight::size12, regular));
        g.setColour (Palette::textDim);
        g.drawText ("No key signal", bandArea, juce::Justification::centred, false);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // bandBar loads the band count and level again, and either may have changed since the
        // loudest level was found. An empty result is therefore normal here, as it is for a band
        // too quiet to show.
        const auto bar = bandBar (i);
        if (! bar.has_value())
            continue;
        g.setColour (Palette::line);
        g.fillRoundedRectangle (bar->whole, kBarCorner);
        if (bar->counted.isEmpty())
            continue;
        g.setColour (Palette::textBright.withAlpha (bar->countedAlpha));
        g.fillRoundedRectangle (bar->counted, kBarCorner);
    }
}

std::optional<BandBar> KeyPage::bandBar (int band) const
{
    const auto& display = processor.engine.display;
    const int n = std::clamp (display.activeBandCount.load (std::memory_order_relaxed), 0, dsp::kBandCount);
    if (band < 0 || band >= n)
        return std::nullopt;
    const float level = display.keyLevelDb[band].load (std::memory_order_relaxed);
    // With an area 156 px high, -45 dB gives 39 / 78 of it, a bar of 78 px; -6 dB and above fill
    // it. jlimit passes NaN through, and the negated test below then rejects it.
    const float o = bandArea.getHeight() * juce::jlimit (0.0f, 1.0f, (level - kFloorDb) / kRangeDb);
    if (! (o >= 1.0f)) // also a level that is not a number
        return std::nullopt;

    // Divides by the full band count, not the active one, so a band keeps its horizontal place
    // when the active count changes. A slot 4 px wide holds a bar of 1.6 px, starting 1 px in.
    const float e = bandArea.getWidth() / static_cast<float> (dsp::kBandCount);
    const float x = bandArea.getX() + static_cast<float> (band) * e + 1.0f;
    const float width = std::max (e - 2.4f, 1.0f);
    const float bottom = bandArea.getBottom();
    BandBar bar;
    bar.whole = { x, bottom - o, width, o };
    const float weight = display.keyWeight[band].load (std::memory_order_relaxed);
    // The weight acts twice, on height and on brightness: a 78 px bar at weight 0.5 is lit for 39
    // px at alpha 0.55. At weight 0 the counted rectangle stays empty and paintBands skips it.
    const float counted = o * weight;
    if (counted > 0.0f)
    {
        bar.counted = { x, bottom - counted, width, counted };
        bar.countedAlpha = juce::jlimit (0.0f, 1.0f, 0.6f * weight + 0.25f);
    }
    return bar;
}

void KeyPage::refresh (double)
{
    const auto& display = processor.engine.display;
    const float activity = getParamValue (processor, ids::sibilance) > 0.0f
                               ? display.essesActivity.load (std::memory_order_relaxed)
                               : 0.0f;
    // Compares with the value last given to the knob, not with the previous tick, so slow drift
    // still adds up to a repaint. From 0.30, a reading of 0.305 is ignored and 0.32 is taken.
    if (std::abs (activity - essesKnob.activity) > 0.01f)
    {
        essesKnob.activity = activity;
        essesKnob.repaint();
    }

    // The knob's activity above is updated even while the page is hidden; only the bars wait until
    // it is showing.
    if (isShowing())
        repaint (barsRepaintArea());
}
} // namespace velmor::ui
