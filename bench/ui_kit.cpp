// The drawing kit's cost on the message thread: one makeFont call with the shared set held
// (it must load nothing), a text width in such a font, building a fresh typeface set (what
// the first editor of a process pays), a card, and a glow stroke of 5 layers along a curve,
// drawn in software into images of the sizes the editor uses.
#include "ui/DrawingKit.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
using namespace velmor::ui;

// Held by each benchmark around its loop, not in a static: the framework is shut down (and
// its leak checks run) before static objects are destroyed.
struct Gui
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<Typefaces> faces = Typefaces::getShared();   // as an open editor holds it
};

void BM_MakeFont (benchmark::State& state)
{
    const Gui gui;
    for (auto _ : state)
    {
        auto font = makeFont (15.742188f, medium, 0.02f, state.range (0) != 0);
        benchmark::DoNotOptimize (font);
    }
}
BENCHMARK (BM_MakeFont)->Arg (0)->Arg (1);

void BM_TextWidth (benchmark::State& state)
{
    const Gui gui;
    const juce::String text ("How far the music is turned down");
    for (auto _ : state)
        benchmark::DoNotOptimize (makeFont (13.925781f, regular).getStringWidthFloat (text));
}
BENCHMARK (BM_TextWidth);

void BM_BuildTypefaceSet (benchmark::State& state)
{
    const Gui gui;
    for (auto _ : state)
    {
        Typefaces set;
        benchmark::DoNotOptimize (set.regular);
    }
}
BENCHMARK (BM_BuildTypefaceSet)->Unit (benchmark::kMicrosecond);

void BM_DrawCard (benchmark::State& state)
{
    const Gui gui;
    juce::Image image (juce::Image::ARGB, 420, 300, true);
    juce::Graphics g (image);
    for (auto _ : state)
        drawCard (g, { 10.0f, 10.0f, 400.0f, 280.0f }, 14.0f, 0.86f);
}
BENCHMARK (BM_DrawCard)->Unit (benchmark::kMicrosecond);

void BM_StrokeGlow (benchmark::State& state)
{
    const Gui gui;
    juce::Image image (juce::Image::ARGB, 600, 200, true);
    juce::Graphics g (image);
    juce::Path curve;
    for (int i = 0; i <= 120; ++i)
    {
        const float x = 10.0f + 580.0f * static_cast<float> (i) / 120.0f;
        const float y = 100.0f + 60.0f * std::sin (static_cast<float> (i) * 0.1f);
        i == 0 ? curve.startNewSubPath (x, y) : curve.lineTo (x, y);
    }
    for (auto _ : state)
        strokeGlow (g, curve, Palette::accent, 1.5f, 6.0f, 0.5f, 5, true);
}
BENCHMARK (BM_StrokeGlow)->Unit (benchmark::kMicrosecond);

} // namespace
