// The main column's and the Frequencies, Key and Stereo pages' cost on the message thread: one
// tick of the column with steady readings (what every frame costs), a software paint of the
// column's readout at scales 1 and 2, a paint of the Key page's band bars (every tick while
// the page shows), one static tick of each page, and the fit to the key's band search.
#include "processor/VelmorProcessor.h"
#include "ui/pages/FrequenciesPage.h"
#include "ui/pages/KeyPage.h"
#include "ui/pages/StereoPage.h"
#include "ui/Typefaces.h"
#include "ui/views/MainColumn.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>

namespace
{
using namespace velmor;

struct Column
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<ui::Typefaces> faces = ui::Typefaces::getShared(); // as an open editor holds it
    VelmorProcessor processor;
    ui::MainColumn column { processor };
    ui::FrequenciesPage frequencies { processor };
    ui::KeyPage key { processor };
    ui::StereoPage stereo { processor };

    Column()
    {
        column.setBounds (0, 0, 1120, 250);
        for (ui::Page* page : std::initializer_list<ui::Page*> { &frequencies, &key, &stereo })
            page->setBounds (0, 0, 840, 214);

        // A playing key: readings short of the target, a long explanation, a key in every band.
        auto& display = processor.engine.display;
        display.clarityWithout = 0.41f;
        display.clarityWith = 0.72f;
        display.targetMissed = 1.0f;
        display.limitIsMaxCut = 1.0f;
        display.keyHistorySeconds = 10.0f;
        for (int i = 0; i < dsp::kBandCount; ++i)
        {
            display.keyLevelDb[i] = -30.0f - std::abs (static_cast<float> (i - 33)) * 1.2f;
            display.keyWeight[i] = 0.6f;
            display.longTermKeyDb[i] = display.keyLevelDb[i].load();
        }
        for (int i = 0; i < 180; ++i)
            column.refresh (1.0 / 60.0);
    }
};

Column& fixture()
{
    static Column instance;
    return instance;
}

void paintInto (benchmark::State& state, juce::Component& c, juce::Rectangle<int> area)
{
    const float scale = static_cast<float> (state.range (0));
    juce::Image image (juce::Image::ARGB, juce::roundToInt (area.getWidth() * scale),
                       juce::roundToInt (area.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale).translated (-area.getX() * scale, -area.getY() * scale));
        g.reduceClipRegion (area);
        c.paint (g);
    }
}

void BM_ColumnTick (benchmark::State& state)
{
    auto& column = fixture().column;
    for (auto _ : state)
        column.refresh (1.0 / 60.0);
}
BENCHMARK (BM_ColumnTick)->Unit (benchmark::kMicrosecond);

void BM_PaintReadout (benchmark::State& state)
{
    auto& column = fixture().column;
    paintInto (state, column, column.readoutRepaintArea());
}
BENCHMARK (BM_PaintReadout)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_PaintKeyBars (benchmark::State& state)
{
    auto& key = fixture().key;
    paintInto (state, key, key.barsRepaintArea());
}
BENCHMARK (BM_PaintKeyBars)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_StaticPageTick (benchmark::State& state)
{
    auto& f = fixture();
    ui::Page* pages[] = { &f.frequencies, &f.key, &f.stereo };
    auto& page = *pages[state.range (0)];
    page.refresh (1.0 / 60.0);
    for (auto _ : state)
        page.refresh (1.0 / 60.0);
}
BENCHMARK (BM_StaticPageTick)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_FitLimits (benchmark::State& state)
{
    std::array<float, dsp::kBandCount> levels {};
    for (int i = 0; i < dsp::kBandCount; ++i)
        levels[static_cast<std::size_t> (i)] = fixture().processor.engine.display.longTermKeyDb[i].load();
    float low = 0.0f, high = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (ui::fitLimits (levels.data(), 60, low, high));
        benchmark::DoNotOptimize (high);
    }
}
BENCHMARK (BM_FitLimits)->Unit (benchmark::kMicrosecond);
} // namespace
