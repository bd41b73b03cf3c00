// The spectrum picture after changes of the display or the parameters: a picture brought up
// to date column by column (only the columns whose inputs changed, as the editor renders it)
// must be the very picture a full render of the same state composes.
#include "processor/FactoryPresets.h"
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/SpectrumTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace velmor
{
namespace
{
using testing::flatOnScreen;
using testing::SpectrumFixture;

float musicDb (float f) { return flatOnScreen (-30.0f, f) - 1.5f * std::pow (std::log2 (f / 400.0f), 2.0f); }
float voiceKeyDb (float f) { return f >= 150.0f && f <= 6000.0f ? flatOnScreen (-34.0f, f) : -150.0f; }
float voiceCutDb (float f) { return f >= 230.0f && f <= 4300.0f ? 9.0f * std::exp (-std::pow (std::log2 (f / 900.0f), 2.0f) / 3.0f) : 0.0f; }
float silentDb (float) { return -150.0f; }
float noCutDb (float) { return 0.0f; }

/** Stereo music, a voice key and cuts where the voice sits, the second channel cut less. */
void showMusicKeyAndCuts (SpectrumFixture& fx)
{
    fx.setDisplay (musicDb, voiceKeyDb, voiceCutDb);
    for (int i = 0; i < dsp::kBandCount; ++i)
        fx.display.cutDb[1][i] = 0.6f * fx.display.cutDb[0][i].load();
}

void applyPreset (SpectrumFixture& fx, const char* name)
{
    for (const auto& p : getFactoryPresets())
        if (juce::String (p.name) == name)
            for (const auto& v : p.overrides)
                fx.tree.set (v.id, v.value);
}

struct Change
{
    const char* name;
    std::function<void (SpectrumFixture&)> before, after;
    int tolerance; // per channel: inputs that move by less than their hash's step (or fade weights
                   // by less than 1/1020) keep a column as it was
};

const Change changes[] {
    { "musicArrives", [] (SpectrumFixture& fx) { fx.setDisplay (silentDb, silentDb, noCutDb); }, showMusicKeyAndCuts, 0 },
    { "musicStops", showMusicKeyAndCuts, [] (SpectrumFixture& fx) { fx.setDisplay (silentDb, silentDb, noCutDb); }, 0 },
    { "musicJumpsUp", [] (SpectrumFixture& fx) { fx.setDisplay ([] (float f) { return musicDb (f) - 40.0f; }, voiceKeyDb, noCutDb); },
      showMusicKeyAndCuts, 0 },
    { "musicFallsBelowTheKey", showMusicKeyAndCuts,
      [] (SpectrumFixture& fx) { fx.setDisplay ([] (float f) { return musicDb (f) - 40.0f; }, voiceKeyDb, noCutDb); }, 0 },
    { "cutsDeepen", showMusicKeyAndCuts,
      [] (SpectrumFixture& fx) { fx.setDisplay (musicDb, voiceKeyDb, [] (float f) { return 5.0f * voiceCutDb (f); }); }, 1 },
    { "stereo", showMusicKeyAndCuts, [] (SpectrumFixture& fx) { fx.tree.set ("stereo", 1.0f); }, 0 },
    { "limits", showMusicKeyAndCuts, [] (SpectrumFixture& fx) { fx.tree.set ("focuslo", 140.0f); fx.tree.set ("focushi", 9000.0f); }, 0 },
    { "fades", showMusicKeyAndCuts,
      [] (SpectrumFixture& fx) { fx.tree.set ("edgelo", 1.0f); fx.tree.set ("edgehi", 1.2f); fx.tree.set ("smoothhi", 80.0f); }, 1 },
    { "vocalOverPad", showMusicKeyAndCuts, [] (SpectrumFixture& fx) { applyPreset (fx, "Vocal over pad"); }, 1 },
    { "vocalOverPadWhileMusicArrives", [] (SpectrumFixture& fx) { fx.setDisplay (silentDb, silentDb, noCutDb); },
      [] (SpectrumFixture& fx) { applyPreset (fx, "Vocal over pad"); showMusicKeyAndCuts (fx); }, 1 },
};

/** The largest channel difference between two pictures, and where it lies. */
int largestDifference (const juce::Image& a, const juce::Image& b, int& column, int& row)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int r = 0; r < a.getHeight(); ++r)
        for (int c = 0; c < a.getWidth(); ++c)
            for (int k = 0; k < 3; ++k)
            {
                const int d = std::abs ((int) da.getPixelPointer (c, r)[k] - (int) db.getPixelPointer (c, r)[k]);
                if (d > largest)
                {
                    largest = d;
                    column = c;
                    row = r;
                }
            }
    return largest;
}

/** The rows of a column where two pictures differ by more than 2 in some channel. */
int differentRows (const juce::Image& a, const juce::Image& b, int column)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int rows = 0;
    for (int r = 0; r < a.getHeight(); ++r)
        for (int k = 0; k < 3; ++k)
            if (std::abs ((int) da.getPixelPointer (column, r)[k] - (int) db.getPixelPointer (column, r)[k]) > 2)
            {
                ++rows;
                break;
            }
    return rows;
}

int columnWithMostDifferentRows (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int c = 1; c < a.getWidth(); ++c)
        if (differentRows (a, b, c) > differentRows (a, b, worst))
            worst = c;
    return worst;
}

/** Change, frames between renders, scale. */
class SpectrumPictureUpdate : public ::testing::TestWithParam<std::tuple<int, int, float>>
{
};

TEST_P (SpectrumPictureUpdate, renderingOnlyChangedColumnsGivesTheFullRendersPicture)
{
    const auto& change = changes[std::get<0> (GetParam())];
    const int framesPerRender = std::get<1> (GetParam());
    const float s = std::get<2> (GetParam());
    SpectrumFixture fx;
    change.before (fx);
    fx.settle();
    fx.renderAll (s);

    change.after (fx);
    for (int frame = 1; frame <= 900; ++frame)
    {
        fx.view->advance (1.0 / 60.0);
        if (frame % framesPerRender == 0)
        {
            fx.view->updateLayers (s);
            juce::RectangleList<int> changed;
            fx.view->renderPicture (changed, false);
        }
    }
    const auto incremental = ui::SpectrumProbe::pictureImage (*fx.view).createCopy();
    juce::RectangleList<int> all;
    fx.view->renderPicture (all, true);
    const juce::String name = juce::String ("spectrum-update-") + change.name + "-every" + juce::String (framesPerRender)
                              + "-x" + juce::String ((int) s);
    testing::writeTestPicture (incremental, name);
    testing::writeTestPicture (ui::SpectrumProbe::pictureImage (*fx.view), name + "-full");

    if (framesPerRender > 1)
    {
        // One render after the whole change: the same picture.
        int column = -1, row = -1;
        EXPECT_LE (largestDifference (incremental, ui::SpectrumProbe::pictureImage (*fx.view), column, row), change.tolerance)
            << "column " << column << ", row " << row;
        return;
    }
    // A render every frame: a column keeps its picture while its quantised inputs stay, so its
    // line edges may lag by a fraction of a pixel, but no stretch of rows is left behind.
    const int column = columnWithMostDifferentRows (incremental, ui::SpectrumProbe::pictureImage (*fx.view));
    EXPECT_LE (differentRows (incremental, ui::SpectrumProbe::pictureImage (*fx.view), column), (int) (16.0f * s)) << "column " << column;
}

INSTANTIATE_TEST_SUITE_P (Changes, SpectrumPictureUpdate,
                          ::testing::Combine (::testing::Range (0, (int) std::size (changes)), ::testing::Values (1, 900),
                                              ::testing::Values (1.0f, 2.0f)));
} // namespace
} // namespace velmor
