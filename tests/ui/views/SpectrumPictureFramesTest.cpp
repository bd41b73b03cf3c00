// The spectrum picture of a display that moves in every band: each frame drawn column by
// column from the cache must equal the whole picture composed anew. Every frame's pixel
// bytes are written to the build tree (spectrum-moving-x<scale>-<frame>.raw), so that two
// builds of the renderer can be compared byte for byte.
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/SpectrumTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velmor
{
namespace
{
using testing::SpectrumFixture;

/** Frame n of music, key, cuts and key weights that all change each 1/60 s. */
void showMovingFrame (SpectrumFixture& fx, int n)
{
    const float t = (float) n / 60.0f;
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        const float f = dsp::bandCentreHz (i);
        const float octave = std::log2 (f / 300.0f);
        const bool voice = f >= 150.0f && f <= 6000.0f;
        fx.display.musicLevelDb[i] = -28.0f - 3.0f * std::log2 (f / 1000.0f) - 2.0f * octave * octave
                                     + 4.0f * std::sin (6.0f * t + 0.7f * (float) i);
        fx.display.keyLevelDb[i] = voice ? -40.0f - 3.0f * std::log2 (f / 1000.0f) + 8.0f * std::sin (9.0f * t + 0.4f * (float) i)
                                         : -150.0f;
        const float cut = voice ? std::max (0.0f, 5.0f + 4.0f * std::sin (5.0f * t + 0.3f * (float) i)) : 0.0f;
        fx.display.cutDb[0][i] = cut;
        fx.display.cutDb[1][i] = cut + (n % 2 == 0 ? 0.0f : 1.0f);
        fx.display.keyWeight[i] = 0.8f + 0.2f * std::sin (3.0f * t + (float) i);
    }
    fx.display.activeBandCount = 60;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData y (b, juce::Image::BitmapData::readOnly);
    if (x.width != y.width || x.height != y.height)
        return false;
    for (int r = 0; r < x.height; ++r)
        if (std::memcmp (x.getLinePointer (r), y.getLinePointer (r), (size_t) (x.width * x.pixelStride)) != 0)
            return false;
    return true;
}

class SpectrumPictureFrames : public ::testing::TestWithParam<float>
{
};

TEST_P (SpectrumPictureFrames, eachFrameDrawnFromTheCacheEqualsTheWholePictureComposedAnew)
{
    const float s = GetParam();
    SpectrumFixture cached, whole;
    for (auto* fx : { &cached, &whole })
    {
        fx->tree.set ("stereo", 1.0f);
        showMovingFrame (*fx, 0);
        fx->settle (60);
        fx->renderAll (s);
    }
    for (int n = 1; n <= 16; ++n)
    {
        juce::RectangleList<int> changed;
        for (auto* fx : { &cached, &whole })
        {
            showMovingFrame (*fx, n);
            // Some frames take a longer step, so that lines jump over several rows.
            fx->view->advance (n % 5 == 0 ? 0.25 : 1.0 / 60.0);
        }
        cached.view->renderPicture (changed, false);
        whole.view->renderPicture (changed, true);
        testing::writeRawPicture (ui::SpectrumProbe::pictureImage (*cached.view),
                                  "spectrum-moving-x" + juce::String ((int) s) + "-" + juce::String (n).paddedLeft ('0', 2));
        ASSERT_TRUE (samePixels (ui::SpectrumProbe::pictureImage (*cached.view), ui::SpectrumProbe::pictureImage (*whole.view))) << "frame " << n;
    }
    testing::writeTestPicture (ui::SpectrumProbe::pictureImage (*cached.view), "spectrum-moving-x" + juce::String ((int) s));
}

INSTANTIATE_TEST_SUITE_P (AtTwoScales, SpectrumPictureFrames, ::testing::Values (1.0f, 2.0f),
                          [] (const ::testing::TestParamInfo<float>& param) { return "scale" + std::to_string ((int) param.param); });
} // namespace
} // namespace velmor
