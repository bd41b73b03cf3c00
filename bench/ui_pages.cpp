// The Sensitivity and Timing pages' cost on the message thread: one simulated key burst of
// the timing picture (what every paint, hover and press of it builds, at most 3001 envelope
// steps), a software paint of each picture at scales 1 and 2, and one tick of each page
// with nothing changed (what every frame costs while a page is open).
#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/pages/SensitivityPage.h"
#include "ui/pages/TimingPage.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
using namespace velmor;

struct Pages
{
    juce::ScopedJuceInitialiser_GUI gui;
    VelmorProcessor processor;
    ui::SensitivityPage sensitivity { processor };
    ui::TimingPage timing { processor };

    Pages()
    {
        sensitivity.setBounds (0, 0, 840, 214);
        timing.setBounds (0, 0, 840, 214);
    }
};

Pages& pages()
{
    static Pages instance;
    return instance;
}

void BM_MotionScenario (benchmark::State& state)
{
    auto& view = pages().timing.getView();
    for (auto _ : state)
    {
        auto scenario = view.buildScenario();
        benchmark::DoNotOptimize (scenario.samples.data());
    }
}
BENCHMARK (BM_MotionScenario)->Unit (benchmark::kMicrosecond);

void paintInto (benchmark::State& state, juce::Component& view)
{
    const float scale = static_cast<float> (state.range (0));
    juce::Image image (juce::Image::ARGB, juce::roundToInt (view.getWidth() * scale),
                       juce::roundToInt (view.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, false);
    }
}

void BM_PaintResponseView (benchmark::State& state) { paintInto (state, pages().sensitivity.getView()); }
BENCHMARK (BM_PaintResponseView)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_PaintMotionView (benchmark::State& state) { paintInto (state, pages().timing.getView()); }
BENCHMARK (BM_PaintMotionView)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

/** The timing picture at a long release, where "A held key" finds no room beside the curve
    and is placed under it: the label's search at its longest. */
void BM_PaintMotionViewLongRelease (benchmark::State& state)
{
    auto& tree = pages().processor.parameters;
    const auto setReal = [&tree] (const char* id, float value)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    setReal (ids::attack, 60.0f);
    setReal (ids::hold, 100.0f);
    setReal (ids::release, 800.0f);
    setReal (ids::autotime, 1.0f);
    paintInto (state, pages().timing.getView());
    for (auto* id : { ids::attack, ids::hold, ids::release, ids::autotime })
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->getDefaultValue());
    }
}
BENCHMARK (BM_PaintMotionViewLongRelease)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_StaticTick (benchmark::State& state)
{
    ui::Page& page = state.range (0) == 0 ? static_cast<ui::Page&> (pages().sensitivity) : pages().timing;
    for (auto _ : state)
        page.refresh (1.0 / 60.0);
}
BENCHMARK (BM_StaticTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
