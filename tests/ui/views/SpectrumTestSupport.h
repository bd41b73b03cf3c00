#pragma once
// A spectrum view on a real parameter tree and a display the test writes, without a
// processor or a window: the test plays the engine, the view's advance reads it.
#include "tests/processor/ParameterTree.h"
#include "tests/ui/views/SpectrumProbe.h"
#include "ui/views/SpectrumView.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace velmor::testing
{
struct SpectrumFixture
{
    ParameterTree tree;
    dsp::EngineDisplay display;
    std::atomic<int> sendersHeard { 0 };
    std::atomic<int> receiversFed { 0 };
    std::atomic<bool> keyMirrorsInput { false };
    std::unique_ptr<ui::SpectrumView> view;

    explicit SpectrumFixture (int width = 1120, int height = 376)
    {
        view = std::make_unique<ui::SpectrumView> (
            ui::SpectrumView::Sources { tree.state, display, sendersHeard, receiversFed, keyMirrorsInput });
        view->setSize (width, height);
    }

    /** Display values per band as functions of the band's centre frequency. */
    void setDisplay (const std::function<float (float)>& musicDb, const std::function<float (float)>& keyDb,
                     const std::function<float (float)>& cutDb, int activeBands = 60)
    {
        display.activeBandCount = activeBands;
        for (int i = 0; i < dsp::kBandCount; ++i)
        {
            const float f = dsp::bandCentreHz (i);
            display.musicLevelDb[i] = musicDb (f);
            display.keyLevelDb[i] = keyDb (f);
            display.cutDb[0][i] = cutDb (f);
            display.cutDb[1][i] = cutDb (f);
            display.keyWeight[i] = 1.0f;
        }
    }

    /** Enough steps at 60 per second for every smoothed value to reach its target. */
    void settle (int steps = 900)
    {
        for (int i = 0; i < steps; ++i)
            view->advance (1.0 / 60.0);
    }

    /** Makes the layers at scale and composes the whole picture, as the first paint does. */
    juce::RectangleList<int> renderAll (float scale)
    {
        view->updateLayers (scale);
        juce::RectangleList<int> changed;
        view->renderPicture (changed, true);
        return changed;
    }
};

/** Level in dB whose tilted level (3 dB per octave around 1 kHz) is tiltedDb. */
inline float flatOnScreen (float tiltedDb, float hz) { return tiltedDb - 3.0f * std::log2 (hz / 1000.0f); }

/** A pixel's bytes in memory order (blue, green, red). */
struct Bgr
{
    int b, g, r;
};

inline Bgr pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2] };
}
} // namespace velmor::testing
