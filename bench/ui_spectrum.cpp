// Cost of the spectrum picture, drawn in software as the editor draws it: the whole picture
// (renderPicture with force, as after a layer rebuild) and one frame of a moving display
// (renderPicture of the changed columns), the layers made anew and updated for a fade change,
// each at scale 1 and 2 (the design size and twice it). BM_SpectrumAt60fps runs the editor's
// frame loop for ten seconds of a moving display: advance every 1/60 s, the view's own
// throttle, updatePicture and a paint of the areas it marked dirty, and reports that work as
// a share of the wall time it covers (the throttle aims at 15 % or less). No window: the
// paints go into an image of the screen's size.
#include "tests/ui/views/SpectrumTestSupport.h"
#include "ui/Typefaces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
using velmor::testing::SpectrumFixture;
using Clock = std::chrono::steady_clock;

/** The music, key and cut of frame n of a display that moves as sung speech over music does. */
void showFrame (SpectrumFixture& fx, int n)
{
    const float t = (float) n / 60.0f;
    for (int i = 0; i < velmor::dsp::kBandCount; ++i)
    {
        const float f = velmor::dsp::bandCentreHz (i);
        const float octave = std::log2 (f / 300.0f);
        const float music = -28.0f - 3.0f * std::log2 (f / 1000.0f) - 2.0f * octave * octave
                            + 4.0f * std::sin (6.0f * t + 0.7f * (float) i);
        const bool voice = f >= 150.0f && f <= 6000.0f;
        const float key = voice ? -40.0f - 3.0f * std::log2 (f / 1000.0f) + 8.0f * std::sin (9.0f * t + 0.4f * (float) i) : -150.0f;
        const float cut = voice ? std::max (0.0f, 5.0f + 4.0f * std::sin (5.0f * t + 0.3f * (float) i)) : 0.0f;
        fx.display.musicLevelDb[i] = music;
        fx.display.keyLevelDb[i] = key;
        fx.display.cutDb[0][i] = cut;
        fx.display.cutDb[1][i] = cut;
        fx.display.keyWeight[i] = 0.8f + 0.2f * std::sin (3.0f * t + (float) i);
    }
    fx.display.activeBandCount = 60;
}

SpectrumFixture& fixture()
{
    static SpectrumFixture fx;
    // An open editor holds the shared typefaces; without a holder every paint would load them.
    static const auto typefaces = velmor::ui::Typefaces::getShared();
    return fx;
}

void prepare (SpectrumFixture& fx, float scale)
{
    velmor::ui::SpectrumProbe::backgroundLayer (*fx.view) = {};
    showFrame (fx, 0);
    fx.settle (60);
    fx.renderAll (scale);
}

/** renderPicture again and again on an unchanging display: with force every column is
    composed, without it every column is found unchanged and skipped. */
void renderRepeatedly (benchmark::State& state, bool force)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    prepare (fx, scale);
    juce::RectangleList<int> changed;
    for (auto _ : state)
    {
        changed.clear();
        fx.view->renderPicture (changed, force);
        benchmark::DoNotOptimize (changed.getNumRectangles());
    }
}

void BM_RenderPictureFull (benchmark::State& state)
{
    renderRepeatedly (state, true);
    // Rows per column: composed from the layers, plain copies of the fill, under the key line.
    const auto& view = *fixture().view;
    const int lastRow = (int) std::ceil (velmor::ui::SpectrumProbe::plotBounds (view).getBottom() * (float) state.range (0));
    double composed = 0.0, filled = 0.0, key = 0.0;
    for (const auto& r : velmor::ui::SpectrumProbe::columnCache (view))
    {
        composed += r.end - r.first;
        filled += lastRow - r.end;
        key += r.keyEnd - r.keyFirst;
    }
    const double columns = (double) velmor::ui::SpectrumProbe::columnCache (view).size();
    state.counters["composed_rows"] = composed / columns;
    state.counters["fill_rows"] = filled / columns;
    state.counters["key_rows"] = key / columns;
}

void BM_RenderPictureUnchanged (benchmark::State& state) { renderRepeatedly (state, false); }

/** The floor: one plain copy of the background layer into the picture, the least a full
    picture could cost. It moves with the machine's load like the rest. */
void BM_CopyPictureYardstick (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    prepare (fx, scale);
    const juce::Image::BitmapData from (velmor::ui::SpectrumProbe::backgroundLayer (*fx.view), juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (velmor::ui::SpectrumProbe::pictureImage (*fx.view), juce::Image::BitmapData::writeOnly);
    for (auto _ : state)
    {
        std::memcpy (to.getLinePointer (0), from.getLinePointer (0), (size_t) (from.lineStride * from.height));
        benchmark::ClobberMemory();
    }
}

void BM_RenderPictureMoving (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    prepare (fx, scale);
    juce::RectangleList<int> changed;
    int frame = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        showFrame (fx, frame++);
        fx.view->advance (1.0 / 60.0);
        changed.clear();
        state.ResumeTiming();
        fx.view->renderPicture (changed, false);
        benchmark::DoNotOptimize (changed.getNumRectangles());
    }
}

void BM_UpdateLayersFull (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    prepare (fx, scale);
    for (auto _ : state)
    {
        velmor::ui::SpectrumProbe::backgroundLayer (*fx.view) = {};
        benchmark::DoNotOptimize (fx.view->updateLayers (scale));
    }
}

void BM_UpdateLayersFadeChange (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    prepare (fx, scale);
    bool toggle = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        toggle = ! toggle;
        fx.tree.set ("smoothhi", toggle ? 60.0f : 25.0f);
        state.ResumeTiming();
        benchmark::DoNotOptimize (fx.view->updateLayers (scale));
    }
    fx.tree.set ("smoothhi", 25.0f);
}

/** The editor's frame loop over ten seconds of a moving display. */
void BM_SpectrumAt60fps (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    auto& fx = fixture();
    auto& view = *fx.view;
    juce::Image screen (juce::Image::RGB, (int) (1120 * scale), (int) (376 * scale), false, juce::SoftwareImageType());
    constexpr int frames = 600;
    double busySeconds = 0.0;
    int updates = 0, fullPaints = 0, runs = 0;
    for (auto _ : state)
    {
        velmor::ui::SpectrumProbe::backgroundLayer (view) = {};
        velmor::ui::SpectrumProbe::painted (view) = false;
        double elapsed = 1.0;
        for (int n = 0; n < frames; ++n)
        {
            showFrame (fx, n);
            const auto start = Clock::now();
            view.advance (1.0 / 60.0);
            elapsed += 1.0 / 60.0;
            if (view.needsRepaint() && view.nextUpdateInterval() <= elapsed + 0.002)
            {
                view.updatePicture();
                elapsed = 0.0;
                ++updates;
                // What the window would repaint: the marked areas, at the screen's scale.
                juce::Graphics g (screen);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (velmor::ui::SpectrumProbe::dirtyAreas (view));
                if (! g.isClipEmpty())
                {
                    fullPaints += velmor::ui::SpectrumProbe::dirtyAreas (view).getBounds() == view.getLocalBounds() ? 1 : 0;
                    view.paint (g);
                }
            }
            busySeconds += std::chrono::duration<double> (Clock::now() - start).count();
        }
        ++runs;
    }
    const double wallSeconds = runs * frames / 60.0;
    state.counters["share_pct"] = 100.0 * busySeconds / wallSeconds;
    state.counters["updates_per_s"] = updates / wallSeconds;
    state.counters["full_per_s"] = fullPaints / wallSeconds;
    state.counters["paint_ms"] = velmor::ui::SpectrumProbe::paintCostMs (view);
    state.counters["update_ms"] = velmor::ui::SpectrumProbe::updateCostMs (view);
}
} // namespace

BENCHMARK (BM_RenderPictureFull)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CopyPictureYardstick)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RenderPictureMoving)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RenderPictureUnchanged)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UpdateLayersFull)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UpdateLayersFadeChange)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpectrumAt60fps)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (1);
