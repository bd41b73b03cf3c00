// Cost of the spectrum view's overlays at scale 2 (twice the design size), drawn in software as
// the editor draws them: a hover move (the pointer 3 px further along the plot, then the paint
// it asks for) and a drag step of the low limit (the limit moved, then the paint), each with the
// overlays alone (paintOverlays over a full clip) and with the picture and overlays (the
// view's whole paint, which re-renders the picture and, for a moved limit, its layers). The
// partial variant paints one of the picture's dirty column rectangles while the pointer rests
// over the plot: the handles, legend and halo outside it are skipped.
#include "tests/ui/views/SpectrumTestSupport.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using velmor::ui::SpectrumView;
using velmor::testing::SpectrumFixture;

constexpr float scale = 2.0f;

SpectrumFixture& fixture()
{
    static SpectrumFixture fx;
    // Held as the editor window holds it: without a holder every font would load the set anew.
    static const auto typefaces = velmor::ui::Typefaces::getShared();
    return fx;
}

/** A settled display: music with a cut where a key around 2 kHz is, the layers made. */
SpectrumFixture& prepared()
{
    auto& fx = fixture();
    fx.setDisplay ([] (float f) { return -30.0f - 3.0f * std::log2 (f / 1000.0f); },
                   [] (float f) { return -40.0f - 12.0f * std::abs (std::log2 (f / 2000.0f)); },
                   [] (float f) { return std::max (0.0f, 6.0f - 4.0f * std::abs (std::log2 (f / 2000.0f))); });
    fx.settle (120);
    velmor::ui::SpectrumProbe::backgroundLayer (*fx.view) = {};
    fx.renderAll (scale);
    velmor::ui::SpectrumProbe::pictureCurrent (*fx.view) = true;
    return fx;
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, bool button)
{
    const auto mods = button ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, down, now, 1, at != down };
}

struct Screen
{
    juce::Image image { juce::Image::RGB, (int) (1120 * scale), (int) (376 * scale), false, juce::SoftwareImageType() };

    void paint (velmor::ui::SpectrumView& view, bool overlaysOnly)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (overlaysOnly)
            view.paintOverlays (g, view.getLocalBounds(), scale, true);
        else
            view.paint (g);
    }
};

void hoverMove (benchmark::State& state, bool overlaysOnly)
{
    auto& fx = prepared();
    auto& view = *fx.view;
    Screen screen;
    float x = 500.0f;
    for (auto _ : state)
    {
        x = x > 1000.0f ? 500.0f : x + 3.0f;
        view.mouseMove (eventAt (view, { x, 220.0f }, { x, 220.0f }, false));
        screen.paint (view, overlaysOnly);
    }
    view.mouseExit (eventAt (view, {}, {}, false));
}

void dragStep (benchmark::State& state, bool overlaysOnly)
{
    auto& fx = prepared();
    auto& view = *fx.view;
    Screen screen;
    const auto from = view.limitHandlePosition (SpectrumView::lowSide);
    view.mouseDown (eventAt (view, from, from, true));
    bool out = false;
    for (auto _ : state)
    {
        out = ! out; // back and forth by 6 px: the low limit moves every step
        const auto at = from + juce::Point<float> (out ? 6.0f : 3.0f, 0.0f);
        view.mouseDrag (eventAt (view, at, from, true));
        screen.paint (view, overlaysOnly);
    }
    view.mouseUp (eventAt (view, from, from, false));
}

void BM_HoverMoveOverlays (benchmark::State& state) { hoverMove (state, true); }
void BM_HoverMovePictureAndOverlays (benchmark::State& state) { hoverMove (state, false); }
void BM_DragStepOverlays (benchmark::State& state) { dragStep (state, true); }
void BM_DragStepPictureAndOverlays (benchmark::State& state) { dragStep (state, false); }

/** One dirty column rectangle of the picture (an eighth of the width, the plot's height),
    painted while the pointer rests over the plot away from the handles. */
void BM_PartialRepaintWithOverlays (benchmark::State& state)
{
    auto& fx = prepared();
    auto& view = *fx.view;
    view.mouseMove (eventAt (view, { 700.0f, 220.0f }, { 700.0f, 220.0f }, false));
    Screen screen;
    const juce::Rectangle<int> dirty { 560, 14, 140, 338 };
    for (auto _ : state)
    {
        juce::Graphics g (screen.image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (dirty);
        view.paint (g);
    }
    view.mouseExit (eventAt (view, {}, {}, false));
}
} // namespace

BENCHMARK (BM_HoverMoveOverlays)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HoverMovePictureAndOverlays)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DragStepOverlays)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DragStepPictureAndOverlays)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PartialRepaintWithOverlays)->Unit (benchmark::kMillisecond);
