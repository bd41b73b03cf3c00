// The widgets' paint cost on the message thread: one knob paint (arc, glow, face, texts) and
// one clarity ring paint with its cut glow (the shadow image made beforehand, as after the
// first paint), in software at display scale 1 and 2.
#include "tests/processor/ParameterTree.h"
#include "ui/ClarityRing.h"
#include "ui/Knob.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velmor::ui;

struct Gui
{
    velmor::testing::ParameterTree tree; // holds the framework's GUI initialiser
    std::shared_ptr<Typefaces> faces = Typefaces::getShared(); // as an open editor holds it
};

Gui& gui()
{
    static Gui instance;
    return instance;
}

/** Paints c into an image at scale, as the window's software renderer does each frame. */
void paintAtScale (benchmark::State& state, juce::Component& c)
{
    const float scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paint (g);
        benchmark::ClobberMemory();
    }
}

void BM_KnobPaint (benchmark::State& state)
{
    auto& g = gui();
    Knob knob (g.tree.parameter ("softness"), "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    g.tree.set ("softness", 75.0f);
    paintAtScale (state, knob);
}
BENCHMARK (BM_KnobPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_RingPaintWithGlow (benchmark::State& state)
{
    auto& g = gui();
    ClarityRing ring;
    ring.setBounds (0, 0, 220, 220);
    ring.setParameter (g.tree.parameter ("target"), "Clarity", "%");
    ring.setCutLevel (0.8f, 1.0);
    paintAtScale (state, ring);
}
BENCHMARK (BM_RingPaintWithGlow)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
