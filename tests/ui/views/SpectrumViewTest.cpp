// The spectrum view's model: coordinate maps, the smoothing of the engine's display, the
// deepest-cut reading, the parameter hash, the repaint decision and the update throttle.
#include "processor/PresetManager.h"
#include "processor/VelmorProcessor.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/SpectrumTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor
{
namespace
{
using ui::SpectrumView;
using testing::SpectrumFixture;

struct MapCase
{
    int width;
    float hz;
    float x;
};

// The axis covers ten octaves, since 20480 / 20 = 1024 = 2^10, so an octave takes a tenth of the
// width, 112 px at 1120. For 200 Hz, log2 (10) = 3.3219 gives 1120 x 0.33219 = 372.06. The 0.25 Hz
// case expects the x of 1 Hz, about -484: lower frequencies are held at 1 Hz before the logarithm.
TEST (SpectrumViewMaps, frequencyToXFollowsTheLogScaleAtBothSizes)
{
    // x = width x log2(f / 20) / 10; the view at twice the design size doubles every x.
    const MapCase cases[] {
        { 1120, 20.0f, 0.0f },     { 1120, 200.0f, 372.06f },  { 1120, 1000.0f, 632.112f },
        { 1120, 5000.0f, 892.168f }, { 1120, 20480.0f, 1120.0f }, { 1120, 0.25f, 0.0f - 1120.0f * std::log2 (20.0f) / 10.0f },
        { 2240, 200.0f, 744.12f }, { 2240, 1000.0f, 1264.224f }, { 2240, 20480.0f, 2240.0f },
    };
    for (const auto& c : cases)
    {
        SpectrumFixture fx (c.width, 376);
        EXPECT_NEAR (fx.view->frequencyToX (c.hz), c.x, 0.01f) << c.width << " " << c.hz;
        // The way back is checked only from 20 Hz up, because 0.25 Hz was held at 1 Hz on the way
        // out and cannot be recovered. The tolerance is relative, 0.01 Hz at 1 kHz.
        if (c.hz >= 20.0f)
        {
            EXPECT_NEAR (fx.view->xToFrequency (fx.view->frequencyToX (c.hz)), c.hz, c.hz * 1e-5f);
        }
    }
}

// Levels are tilted by 3 dB per octave around 1 kHz before they are mapped: a tilted -10 dB lies
// on the plot's top edge and -94 dB on its bottom edge. A curve may overhang by at most 5 % of the
// height above and 3 % below, 16.9 and 10.14 px here.
TEST (SpectrumViewMaps, levelToYSpansEightyFourTiltedDecibelsWithClampedOverhang)
{
    SpectrumFixture fx;
    const float top = 14.0f, height = 338.0f; // 376 - 38
    EXPECT_FLOAT_EQ (ui::SpectrumProbe::plotBounds (*fx.view).getY(), top);
    EXPECT_FLOAT_EQ (ui::SpectrumProbe::plotBounds (*fx.view).getHeight(), height);
    EXPECT_NEAR (fx.view->levelToY (-10.0f, 1000.0f), top, 1e-4f);
    EXPECT_NEAR (fx.view->levelToY (-94.0f, 1000.0f), top + height, 1e-3f);
    EXPECT_NEAR (fx.view->levelToY (-10.0f, 2000.0f), top - height * 3.0f / 84.0f, 1e-3f);
    EXPECT_NEAR (fx.view->levelToY (-10.0f, 4000.0f), top - height * 0.05f, 1e-3f);  // 6/84 held at 5 %
    EXPECT_NEAR (fx.view->levelToY (-150.0f, 1000.0f), top + height * 1.03f, 1e-3f); // 3 % below
    // One octave down takes 3 dB away: -52 becomes -55 dB, 45 dB under the top, so y = 14 + 338 x
    // 45 / 84 = 195.07.
    EXPECT_NEAR (fx.view->levelToY (-52.0f, 500.0f), top + height * (-10.0f + 52.0f + 3.0f) / 84.0f, 1e-3f);
}

// Checks one 10 ms step from the starting values: -140 dB for levels, 0 dB for cuts, 1 for
// weights. Each value covers the share 1 - exp (-dt / tau) of the way to its target, with tau 30
// ms for a rising level, 220 ms for a falling one, 16 ms for a growing cut and 60 ms for a
// dropping weight. The music's share is 0.2835, which takes it from -140 to about -111.65 dB.
TEST (SpectrumViewAdvance, levelsRiseAndFallAtTheirOwnRates)
{
    SpectrumFixture fx;
    fx.setDisplay ([] (float) { return -40.0f; }, [] (float) { return -150.0f; }, [] (float) { return 6.0f; });
    // Must follow setDisplay, which sets every weight to 1.
    fx.display.keyWeight[3] = 0.0f;
    const double dt = 0.01;
    fx.view->advance (dt);
    const float rise = 1.0f - std::exp (-0.01f / 0.03f), fall = 1.0f - std::exp (-0.01f / 0.22f);
    EXPECT_NEAR (ui::SpectrumProbe::shownMusicDb (*fx.view)[5], -140.0f + 100.0f * rise, 1e-3f);
    EXPECT_NEAR (ui::SpectrumProbe::shownKeyDb (*fx.view)[5], -140.0f - 10.0f * fall, 1e-3f); // floor -150, falling
    EXPECT_NEAR (ui::SpectrumProbe::shownCutDb (*fx.view)[0][5], 6.0f * (1.0f - std::exp (-0.01f / 0.016f)), 1e-4f);
    EXPECT_NEAR (ui::SpectrumProbe::shownKeyWeight (*fx.view)[3], 1.0f - (1.0f - std::exp (-0.01f / 0.06f)), 1e-4f);
    // Beyond the active bands the targets are silence, no cut and full weight.
    EXPECT_NEAR (ui::SpectrumProbe::shownMusicDb (*fx.view)[60], -140.0f - 10.0f * fall, 1e-3f);
    EXPECT_FLOAT_EQ (ui::SpectrumProbe::shownCutDb (*fx.view)[0][60], 0.0f);
    // The largest cut is taken from the smoothed values, about 2.79 dB after this step, not from
    // the 6 dB in the display.
    EXPECT_FLOAT_EQ (ui::SpectrumProbe::currentMaxCutDb (*fx.view), ui::SpectrumProbe::shownCutDb (*fx.view)[0][5]);
}

// The engine's count is clamped when advance takes it over: 0 and -5 show 8 bands, 100 shows 61,
// and counts inside the range pass unchanged.
TEST (SpectrumViewAdvance, bandCountIsHeldWithinEightToSixtyOne)
{
    const std::pair<int, int> cases[] { { 0, 8 }, { 8, 8 }, { 60, 60 }, { 61, 61 }, { 100, 61 }, { -5, 8 } };
    for (const auto& [engine, shown] : cases)
    {
        SpectrumFixture fx;
        fx.display.activeBandCount = engine;
        fx.view->advance (0.016);
        EXPECT_EQ (ui::SpectrumProbe::bandCount (*fx.view), shown) << engine;
    }
}

// A NaN that entered a smoothed value would normally stay there, since each step starts from the
// last result, so bad input has to be replaced before smoothing. Levels that are NaN or infinite
// aim at -150 dB, and such cuts at 0 dB. Even +inf in the music counts as silence, not as a very
// loud band.
TEST (SpectrumViewAdvance, nonFiniteDisplayValuesCountAsSilence)
{
    SpectrumFixture fx;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    fx.setDisplay ([=] (float f) { return f < 1000.0f ? nan : inf; }, [=] (float f) { return f < 500.0f ? -inf : nan; },
                   [=] (float f) { return f < 2000.0f ? nan : -inf; });
    fx.display.keyWeight[10] = nan;
    fx.view->advance (0.01);
    const float fall = 1.0f - std::exp (-0.01f / 0.22f);
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        EXPECT_NEAR (ui::SpectrumProbe::shownMusicDb (*fx.view)[i], -140.0f - 10.0f * fall, 1e-3f) << i;
        EXPECT_NEAR (ui::SpectrumProbe::shownKeyDb (*fx.view)[i], -140.0f - 10.0f * fall, 1e-3f) << i;
        EXPECT_EQ (ui::SpectrumProbe::shownCutDb (*fx.view)[0][i], 0.0f) << i;
        EXPECT_TRUE (std::isfinite (ui::SpectrumProbe::shownKeyWeight (*fx.view)[i])) << i;
    }
    // The picture of such a display is made of finite columns.
    fx.settle (30);
    fx.renderAll (1.0f);
    for (float y : ui::SpectrumProbe::musicColumnY (*fx.view))
        ASSERT_TRUE (std::isfinite (y));
    for (float y : ui::SpectrumProbe::keyColumnY (*fx.view))
        ASSERT_TRUE (std::isfinite (y));
}

// The reading follows a deeper cut up, keeps the peak for 1.2 s, then falls towards the current
// largest cut. The settle counts are steps of 1/60 s and sit close to that edge: 70 steps are
// 1.167 s, still inside the hold, and 73 are 1.217 s, just past it.
TEST (SpectrumViewAdvance, deepestCutJumpsUpHoldsThenFalls)
{
    SpectrumFixture fx;
    const auto cutEverywhere = [&fx] (float db)
    {
        fx.setDisplay ([] (float) { return -40.0f; }, [] (float) { return -150.0f; }, [db] (float) { return db; });
    };
    cutEverywhere (3.0f);
    fx.settle (120);
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*fx.view), 3.0f, 1e-3f);
    cutEverywhere (6.0f);
    fx.settle (60);
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*fx.view), 6.0f, 1e-3f);

    cutEverywhere (3.0f);
    fx.settle (70); // 1.17 s: still holding 6 dB
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*fx.view), 6.0f, 1e-3f);
    fx.settle (3);  // past 1.2 s: falling
    const float after = ui::SpectrumProbe::shownDeepestCutDb (*fx.view);
    EXPECT_LT (after, 6.0f);
    // This step covers 1 - exp (-0.05 / 0.103) = 0.385 of the way to 3 dB; a reading of 5.5 would
    // drop to about 4.54.
    fx.view->advance (0.05);
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*fx.view), after + (3.0f - after) * (1.0f - std::exp (-0.05f / 0.103f)), 1e-3f);
    fx.settle (120);
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*fx.view), 3.0f, 1e-3f);
}

// Music levels and cuts stay out of the hash; needsRepaint judges their movement instead. Of the
// key's level only its presence counts: -90 dB in an active band changes the hash, -101 dB does
// not.
TEST (SpectrumViewHash, changesForEveryShownInputAndNothingElse)
{
    struct Change
    {
        const char* what;
        std::function<void (SpectrumFixture&)> apply;
        bool changesHash;
    };
    const Change changes[] {
        { "stereo", [] (SpectrumFixture& f) { f.tree.set ("stereo", 1.0f); }, true },
        { "listen", [] (SpectrumFixture& f) { f.tree.set ("listen", 2.0f); }, true },
        { "bypass", [] (SpectrumFixture& f) { f.tree.set ("bypass", 1.0f); }, true },
        { "link", [] (SpectrumFixture& f) { f.tree.set ("link", 1.0f); }, true },
        { "linkrole", [] (SpectrumFixture& f) { f.tree.set ("linkrole", 1.0f); }, true },
        { "focuslo", [] (SpectrumFixture& f) { f.tree.set ("focuslo", 300.0f); }, true },
        { "focushi", [] (SpectrumFixture& f) { f.tree.set ("focushi", 4000.0f); }, true },
        { "edgelo", [] (SpectrumFixture& f) { f.tree.set ("edgelo", 1.0f); }, true },
        { "edgehi", [] (SpectrumFixture& f) { f.tree.set ("edgehi", 1.0f); }, true },
        { "smoothlo", [] (SpectrumFixture& f) { f.tree.set ("smoothlo", 80.0f); }, true },
        { "smoothhi", [] (SpectrumFixture& f) { f.tree.set ("smoothhi", 80.0f); }, true },
        { "key present", [] (SpectrumFixture& f) { ui::SpectrumProbe::shownKeyDb (*f.view)[20] = -90.0f; }, true },
        { "key beyond the bands", [] (SpectrumFixture& f) { ui::SpectrumProbe::shownKeyDb (*f.view)[60] = -20.0f; }, false },
        { "band count", [] (SpectrumFixture& f) { f.display.activeBandCount = 61; f.view->advance (0.016); }, true },
        { "senders heard", [] (SpectrumFixture& f) { f.sendersHeard = 1; }, true },
        { "receivers fed", [] (SpectrumFixture& f) { f.receiversFed = 2; }, true },
        { "key mirrors input", [] (SpectrumFixture& f) { f.keyMirrorsInput = true; }, true },
        { "key connected", [] (SpectrumFixture& f) { f.display.keyConnected = true; }, true },
        { "depth", [] (SpectrumFixture& f) { f.tree.set ("depth", 3.0f); }, false },
        { "output", [] (SpectrumFixture& f) { f.tree.set ("output", -6.0f); }, false },
        { "music level", [] (SpectrumFixture& f) { ui::SpectrumProbe::shownMusicDb (*f.view)[10] = -20.0f; }, false },
        { "cut", [] (SpectrumFixture& f) { ui::SpectrumProbe::shownCutDb (*f.view)[0][10] = 9.0f; }, false },
        { "key below -100 dB", [] (SpectrumFixture& f) { ui::SpectrumProbe::shownKeyDb (*f.view)[20] = -101.0f; }, false },
    };
    for (const auto& change : changes)
    {
        SpectrumFixture f;
        // With 60 active bands, index 60 is the first one outside, as the case beyond the bands
        // needs, and 61 is a real change for the band count case.
        f.display.activeBandCount = 60;
        f.view->advance (0.016);
        const auto before = f.view->parameterHash();
        change.apply (f);
        EXPECT_EQ (f.view->parameterHash() != before, change.changesHash) << change.what;
    }
}

// The view is built by hand because SpectrumFixture passes no preset manager. Going back to
// "Default" must restore the first hash, so the hash depends on the name itself and not on how
// often it changed.
TEST (SpectrumViewHash, changesWithTheLoadedPresetsName)
{
    // The guidance names the loaded preset, so its name counts as shown.
    testing::ParameterTree tree;
    dsp::EngineDisplay display;
    std::atomic<int> senders { 0 }, receivers { 0 };
    std::atomic<bool> mirrors { false };
    PresetManager presets (tree.state);
    ui::SpectrumView view ({ tree.state, display, senders, receivers, mirrors, &presets });
    const auto before = view.parameterHash();
    presets.currentName = "Dialogue over music";
    EXPECT_NE (view.parameterHash(), before);
    presets.currentName = "Default";
    EXPECT_EQ (view.parameterHash(), before);
}

// Before the first paint there is no drawn state to compare with, so needsRepaint is true and
// updatePicture marks the full bounds.
TEST (SpectrumViewRefresh, firstTickRepaintsTheWholeView)
{
    SpectrumFixture fx;
    fx.view->advance (0.016);
    EXPECT_TRUE (fx.view->needsRepaint());
    fx.view->updatePicture();
    EXPECT_EQ (ui::SpectrumProbe::dirtyAreas (*fx.view).getBounds(), fx.view->getLocalBounds());
    EXPECT_EQ (ui::SpectrumProbe::updateCostMs (*fx.view), 0.0); // a full repaint is left to paint and not measured
}

// A paint stores the values it drew, and needsRepaint measures later moves against them in pixels.
// Here 84 dB over 338 px make 0.2485 dB per pixel, so the three moves are about 0.025, 0.249 and
// 0.497 dB. The test writes the smoothed values itself and calls no advance after the paint, which
// would pull them back towards the display.
TEST (SpectrumViewRefresh, paintRecordsWhatItShowedAndSmallMovesWait)
{
    SpectrumFixture fx;
    fx.setDisplay ([] (float) { return -40.0f; }, [] (float) { return -150.0f; }, [] (float) { return 0.0f; });
    fx.settle();
    const auto snapshot = fx.view->createComponentSnapshot (fx.view->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (ui::SpectrumProbe::painted (*fx.view));
    EXPECT_GT (ui::SpectrumProbe::paintCostMs (*fx.view), 0.0);
    EXPECT_FALSE (fx.view->needsRepaint());

    // 0.1 px is ignored; 1 px waits for a second tick; 2 px repaints at once.
    const float dbPerPixel = 84.0f / ui::SpectrumProbe::plotBounds (*fx.view).getHeight();
    ui::SpectrumProbe::shownMusicDb (*fx.view)[30] = -40.0f + 0.1f * dbPerPixel;
    EXPECT_FALSE (fx.view->needsRepaint());
    ui::SpectrumProbe::shownMusicDb (*fx.view)[30] = -40.0f + 1.0f * dbPerPixel;
    ui::SpectrumProbe::ticksSincePaint (*fx.view) = 1;
    EXPECT_FALSE (fx.view->needsRepaint());
    ui::SpectrumProbe::ticksSincePaint (*fx.view) = 2;
    EXPECT_TRUE (fx.view->needsRepaint());
    // At 0 ticks only the size of the move can make the answer true.
    ui::SpectrumProbe::ticksSincePaint (*fx.view) = 0;
    ui::SpectrumProbe::shownMusicDb (*fx.view)[30] = -40.0f + 2.0f * dbPerPixel;
    EXPECT_TRUE (fx.view->needsRepaint());

    // The key weight and the cut count as at least half a pixel.
    ui::SpectrumProbe::shownMusicDb (*fx.view)[30] = -40.0f;
    ui::SpectrumProbe::shownKeyWeight (*fx.view)[12] -= 0.01f;
    ui::SpectrumProbe::ticksSincePaint (*fx.view) = 2;
    EXPECT_TRUE (fx.view->needsRepaint());
    ui::SpectrumProbe::ticksSincePaint (*fx.view) = 1;
    EXPECT_FALSE (fx.view->needsRepaint());

    // The weight change was still waiting at 1 tick, so this repaint is due to the pointer alone.
    ui::SpectrumProbe::mouseOver (*fx.view) = true;
    EXPECT_TRUE (fx.view->needsRepaint());
}

// First shows that an unchanged view leaves dirtyAreas empty, so the full bounds afterwards can
// come only from the parameter. No advance is needed after the change, because the parameter hash
// reads the tree directly.
TEST (SpectrumViewRefresh, aListenChangeForcesAFullRepaint)
{
    SpectrumFixture fx;
    fx.setDisplay ([] (float) { return -40.0f; }, [] (float) { return -150.0f; }, [] (float) { return 0.0f; });
    fx.settle();
    (void) fx.view->createComponentSnapshot (fx.view->getLocalBounds(), true, 1.0f);
    fx.view->advance (0.016);
    fx.view->updatePicture();
    EXPECT_TRUE (ui::SpectrumProbe::dirtyAreas (*fx.view).isEmpty());
    fx.tree.set ("listen", 1.0f);
    EXPECT_TRUE (fx.view->needsRepaint());
    fx.view->updatePicture();
    EXPECT_EQ (ui::SpectrumProbe::dirtyAreas (*fx.view).getBounds(), fx.view->getLocalBounds());
}

// The interval keeps drawing to about 15 % of the time: (3 + 3) ms / 0.15 = 40 ms, and 0.75 ms /
// 0.15 = 5 ms. It is capped at 1/15 s; 20 ms of cost would otherwise ask for 133 ms.
TEST (SpectrumViewRefresh, updateIntervalFollowsTheMeasuredCost)
{
    SpectrumFixture fx;
    const std::tuple<double, double, double> cases[] {
        { 3.0, 3.0, 0.04 }, { 10.0, 10.0, 1.0 / 15.0 }, { 0.0, 0.0, 0.0 }, { 0.75, 0.0, 0.005 } };
    for (const auto& [paint, update, interval] : cases)
    {
        ui::SpectrumProbe::paintCostMs (*fx.view) = paint;
        ui::SpectrumProbe::updateCostMs (*fx.view) = update;
        EXPECT_NEAR (fx.view->nextUpdateInterval(), interval, 1e-9) << paint << " " << update;
    }
    // The last case left costs that ask for 5 ms, so the 0 comes from the drag.
    ui::SpectrumProbe::dragSide (*fx.view) = SpectrumView::lowSide;
    EXPECT_EQ (fx.view->nextUpdateInterval(), 0.0);
}

// The snapshot comes first because a view that was never painted would be repainted whole.
// updatePicture then records the new state as it redraws, which is why needsRepaint is false at
// the end without another paint.
TEST (SpectrumViewRefresh, incrementalUpdateRepaintsOnlyWhatMoved)
{
    SpectrumFixture fx;
    fx.setDisplay ([] (float) { return -40.0f; }, [] (float) { return -150.0f; }, [] (float) { return 0.0f; });
    fx.settle();
    (void) fx.view->createComponentSnapshot (fx.view->getLocalBounds(), true, 1.0f);

    // A rise of the music at 2 kHz only: the dirty areas stay near 2 kHz.
    fx.display.musicLevelDb[39] = -25.0f;
    // Half a second is many times the 30 ms rise, so the band arrives at -25 dB. The steps
    // themselves repaint nothing and leave the whole move to updatePicture.
    fx.settle (30);
    ASSERT_TRUE (fx.view->needsRepaint());
    fx.view->updatePicture();
    const auto dirty = ui::SpectrumProbe::dirtyAreas (*fx.view).getBounds();
    EXPECT_FALSE (dirty.isEmpty());
    EXPECT_LT (dirty.getWidth(), fx.view->getWidth() / 2);
    EXPECT_TRUE (dirty.contains (juce::Point<int> ((int) fx.view->frequencyToX (2032.0f), dirty.getCentreY())));
    EXPECT_GT (ui::SpectrumProbe::updateCostMs (*fx.view), 0.0);
    EXPECT_FALSE (fx.view->needsRepaint());
}

// One second of audio goes through the real engine first. No block follows it, so the display
// stands still while the view takes 300 steps, 5 s, to catch up with it.
TEST (SpectrumViewProcessor, theViewFollowsTheEnginesDisplay)
{
    // Has to be made before the processor and outlive it, since the processor's timers need the
    // message manager.
    juce::ScopedJuceInitialiser_GUI gui;
    VelmorProcessor processor;
    testing::prepare (processor, 48000.0, 512);
    testing::BlockRunner runner (processor, 512);
    runner.run (48000, 512, testing::sines ({ { 200.0, 0.3 }, { 2000.0, 0.2 } }, 48000.0),
                testing::sines ({ { 1000.0, 0.3 } }, 48000.0));

    ui::SpectrumView view (processor);
    view.setSize (1120, 376);
    for (int i = 0; i < 300; ++i)
        view.advance (1.0 / 60.0);
    const auto& display = processor.engine.display;
    EXPECT_EQ (ui::SpectrumProbe::bandCount (view), 60);
    for (int i = 0; i < ui::SpectrumProbe::bandCount (view); ++i)
    {
        EXPECT_NEAR (ui::SpectrumProbe::shownMusicDb (view)[i], display.musicLevelDb[i].load(), 0.05f) << i;
        EXPECT_NEAR (ui::SpectrumProbe::shownKeyDb (view)[i], display.keyLevelDb[i].load(), 0.05f) << i;
        EXPECT_NEAR (ui::SpectrumProbe::shownCutDb (view)[0][i], display.cutDb[0][i].load(), 0.01f) << i;
    }
    EXPECT_GT (ui::SpectrumProbe::shownKeyDb (view)[34], -40.0f); // the key at 1 kHz
    // Five seconds are well past the 1.2 s hold, so the peak reading has come down to the current
    // largest cut.
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (view), ui::SpectrumProbe::currentMaxCutDb (view), 0.01f);

    const auto picture = view.createComponentSnapshot (view.getLocalBounds(), true, 2.0f);
    testing::writeTestPicture (picture, "spectrum-processor-x2");
    EXPECT_TRUE (ui::SpectrumProbe::painted (view));
    EXPECT_FALSE (view.needsRepaint());
}
} // namespace
} // namespace velmor
