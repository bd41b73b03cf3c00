// The editor's software pictures: building the backdrop for one display scale, blitting it
// from the cache at paint time, rendering the wordmark for one (height, scale) pair and
// drawing it from the cache.
#include "ui/Backdrop.h"
#include "ui/Wordmark.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
using velmor::ui::Backdrop;

// Scale in hundredths.
void BM_BackdropRender (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const Backdrop backdrop;
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    for (auto _ : state)
    {
        auto image = backdrop.render (scale);
        benchmark::DoNotOptimize (image);
    }
    state.counters["megapixels"] = 1120.0 * 720.0 * scale * scale * 1.0e-6;
}
BENCHMARK (BM_BackdropRender)->Arg (100)->Arg (150)->Arg (200)->Arg (300)->Unit (benchmark::kMillisecond);

// The whole window's backdrop from the cache: what the content's paint costs.
void BM_BackdropDrawCached (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    Backdrop backdrop;
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    juce::Image target (juce::Image::RGB, juce::roundToInt (1120 * scale), juce::roundToInt (720 * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        backdrop.draw (g, { 0.0f, 0.0f, 1120.0f, 720.0f }, {});
    }
}
BENCHMARK (BM_BackdropDrawCached)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// Height in logical units, scale in hundredths.
void BM_WordmarkRender (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const float height = static_cast<float> (state.range (0));
    const float scale = static_cast<float> (state.range (1)) / 100.0f;
    for (auto _ : state)
    {
        auto entry = velmor::ui::renderLogo (height, scale);
        benchmark::DoNotOptimize (entry);
    }
}
BENCHMARK (BM_WordmarkRender)->Args ({ 22, 100 })->Args ({ 22, 200 })->Args ({ 48, 200 })->Unit (benchmark::kMillisecond);

void BM_WordmarkDrawCached (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::Image target (juce::Image::ARGB, 400, 100, true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        benchmark::DoNotOptimize (velmor::ui::drawLogo (g, 10.0f, 10.0f, 22.0f));
    }
}
BENCHMARK (BM_WordmarkDrawCached)->Unit (benchmark::kMicrosecond);
} // namespace
