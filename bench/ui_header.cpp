// The header bar's cost on the message thread: the periodic refresh with nothing changed (what
// every sixth tick pays), the whole bar painted with its children at display scale 1 and 2,
// and building the preset menu from the preset list (what a press on the preset box pays
// before the menu shows).
#include "processor/VelmorProcessor.h"
#include "processor/StartFile.h"
#include "ui/HeaderBar.h"
#include "ui/PresetMenu.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velmor;

struct Header
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::shared_ptr<ui::Typefaces> faces = ui::Typefaces::getShared(); // as an open editor holds it
    VelmorProcessor processor;
    ui::HeaderBar bar { processor };

    Header()
    {
        bar.setBounds (0, 0, 1120, 64);
        processor.engine.display.keyConnected = true;
        processor.engine.display.keyPeakDb = -12.0f;
        bar.refresh();
    }
};

Header& header()
{
    static Header instance;
    return instance;
}

void BM_HeaderRefresh (benchmark::State& state)
{
    auto& h = header();
    for (auto _ : state)
        h.bar.refresh();
}
BENCHMARK (BM_HeaderRefresh)->Unit (benchmark::kMicrosecond);

void BM_HeaderPaint (benchmark::State& state)
{
    auto& h = header();
    const float scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1120.0f * scale), juce::roundToInt (64.0f * scale), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        h.bar.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_HeaderPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_PresetMenuBuild (benchmark::State& state)
{
    auto& h = header();
    for (auto _ : state)
    {
        auto menu = ui::buildPresetMenu (h.processor.presets.listPresets(), h.processor.presets.currentName,
                                         velmor::loadStartSound().isValid());
        benchmark::DoNotOptimize (menu);
    }
}
BENCHMARK (BM_PresetMenuBuild)->Unit (benchmark::kMicrosecond);
} // namespace
