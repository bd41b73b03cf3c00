// Tests of the Timing page on a real processor: its layout, the picture's handles on the page,
// the status line, what a tick repaints (the colliding settings included), the Auto timing
// switch and headless pictures with and without the held-key curve.
#include "ui/pages/TimingPage.h"

#include "processor/Parameters.h"
#include "tests/ui/views/MotionTestSupport.h"
#include "tests/ui/views/ViewTestSupport.h"

namespace velmor::testing
{
namespace
{
using ui::MotionView;

class TimingPageTest : public ProcessorFixture
{
protected:
    TimingPageTest()
    {
        page.setBounds (36, 446, 840, 214);
        page.setVisible (true);
    }

    [[nodiscard]] juce::Point<float> handleAt (int h) { return view.handlePosition (view.buildScenario(), h); }

    ui::TimingPage page { *processor };
    MotionView& view = page.getView();
    Mouse mouse { view };
};
} // namespace

TEST_F (TimingPageTest, laysOutThePictureSwitchStatusAndFiveKnobs)
{
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (12, 12, 340, 190));
    EXPECT_EQ (page.getAutoSwitch().getBounds(), juce::Rectangle<int> (380, 30, 84, 28));
    EXPECT_EQ (page.getStatusBox(), juce::Rectangle<float> (468.0f, 30.0f, 348.0f, 28.0f));
    int i = 0;
    for (auto* knob : { &page.getAttackKnob(), &page.getHoldKnob(), &page.getReleaseKnob(), &page.getSmoothKnob(),
                        &page.getLookaheadKnob() })
    {
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (361 + 93 * i++, 76, 93, 108));
        EXPECT_FLOAT_EQ (knob->preferredDiameter, 62.0f);
    }
}

TEST_F (TimingPageTest, handleDragsOnThePageSetAttackAndRelease)
{
    auto from = handleAt (MotionView::attackHandle);
    mouse.drag (from, from + juce::Point<float> (60.0f, 0.0f));
    EXPECT_NEAR (get (ids::attack), 16.0f, 0.006f);
    from = handleAt (MotionView::releaseHandle);
    mouse.drag (from, from + juce::Point<float> (-60.0f, 0.0f));
    EXPECT_NEAR (get (ids::release), 80.0f, 0.051f);
}

TEST_F (TimingPageTest, theStatusLineFollowsAutoTimingAndTheHeldKeyAndRepaintsOnlyOnAChange)
{
    auto& repaints = watchRepaints (page);
    const juce::Rectangle<int> statusArea { 466, 28, 352, 32 }; // the status box grown by 2
    struct Step
    {
        float autotime, keyHolds;
        int status, statusRepaints;
    };
    // The first tick always paints the status (it starts at none); then only changes do.
    for (const auto& step : { Step { 1.0f, 0.0f, 1, 1 }, Step { 1.0f, 0.0f, 1, 1 }, Step { 1.0f, 0.7f, 2, 2 },
                              Step { 1.0f, 0.2f, 1, 3 }, Step { 0.0f, 0.7f, 0, 4 }, Step { 0.0f, 0.0f, 0, 4 } })
    {
        set (ids::autotime, step.autotime);
        processor->engine.display.keyHolds = step.keyHolds;
        page.refresh (1.0 / 60.0);
        EXPECT_EQ (page.getStatus(), step.status);
        EXPECT_EQ (repaints.count (statusArea), step.statusRepaints) << step.status;
    }
    EXPECT_EQ (page.statusText(), "Hold and Release are as you set them.");
    set (ids::autotime, 1.0f);
    processor->engine.display.keyHolds = 1.0f;
    page.refresh (1.0 / 60.0);
    EXPECT_EQ (page.statusText(), "Your key holds: the music keeps the room between its words.");
}

TEST_F (TimingPageTest, thePictureChangesOnlyWhenATimingSettingMoves)
{
    EXPECT_TRUE (page.takePictureChange());
    EXPECT_FALSE (page.takePictureChange());

    // Attack 8 ms with Hold 0 and Attack 1 ms with Hold 13 ms weigh the same in a sum with
    // 1.3 and 0.7; the picture still changes.
    set (ids::attack, 8.0f);
    set (ids::hold, 0.0f);
    (void) page.takePictureChange();
    ASSERT_NEAR (1.3f * 8.0f + 0.7f * 0.0f, 1.3f * 1.0f + 0.7f * 13.0f, 1e-4f);
    set (ids::attack, 1.0f);
    set (ids::hold, 13.0f);
    EXPECT_TRUE (page.takePictureChange());
    EXPECT_FALSE (page.takePictureChange());

    set (ids::autotime, 0.0f);
    EXPECT_TRUE (page.takePictureChange());
    processor->engine.display.keyHolds = 1.0f; // not a setting
    EXPECT_FALSE (page.takePictureChange());
}

TEST_F (TimingPageTest, onScreenTheCollidingSettingsRepaintThePictureOnceAndAStaticOneNever)
{
    set (ids::attack, 8.0f);
    set (ids::hold, 0.0f);
    StandInWindow window (page);
    ASSERT_TRUE (page.isShowing());
    page.refresh (1.0 / 60.0);
    auto& repaints = watchRepaints (view);
    for (int i = 0; i < 30; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_TRUE (repaints.areas.empty());

    // A preset load that moves attack and hold together (same weighted sum as before).
    set (ids::attack, 1.0f);
    set (ids::hold, 13.0f);
    for (int i = 0; i < 30; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { view.getLocalBounds() }));
}

TEST_F (TimingPageTest, theAutoTimingSwitchRepaintsThePicture)
{
    auto& repaints = watchRepaints (view);
    set (ids::autotime, 0.0f);
    EXPECT_EQ (repaints.count (view.getLocalBounds()), 1);
    set (ids::release, 500.0f);
    page.refresh (1.0 / 60.0); // hidden: the tick itself repaints no picture
    EXPECT_EQ (repaints.areas.size(), 1u);
}

TEST_F (TimingPageTest, picturesWithAndWithoutTheHeldKeyCurve)
{
    for (const bool automatic : { true, false })
    {
        set (ids::autotime, automatic ? 1.0f : 0.0f);
        set (ids::lookahead, automatic ? 0.0f : 5.0f);
        page.refresh (1.0 / 60.0);
        EXPECT_EQ (view.simulate (view.buildScenario()).empty(), ! automatic);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("timing_page_") + (automatic ? "auto" : "manual") + "_x"
                              + juce::String (static_cast<int> (scale));
            const auto image = takePicture (page, name, scale);
            const auto attack = (handleAt (MotionView::attackHandle) + view.getPosition().toFloat()) * scale;
            EXPECT_LT (brightness (image, static_cast<int> (attack.x), static_cast<int> (attack.y)), 25.0f) << name;
            // The dashed held-key curve on the page: dashes and the gaps between them.
            if (automatic)
            {
                const auto dashes = countHeldKeyDashes (view, image, scale, view.getPosition().toFloat());
                EXPECT_GT (dashes.lit, 20) << name;
                EXPECT_GT (dashes.dark, 20) << name;
            }
        }
    }
}
} // namespace velmor::testing
