// Tests of the Stereo page on a real processor: layout and help, the mode control writing
// `stereo` in one gesture and following automation back, the Mid and Side knobs dimmed outside
// Mid / Side, the paragraph and its repaints, and headless pictures of each mode.
#include "ui/pages/StereoPage.h"

#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Colours.h"

namespace velmor::testing
{
namespace
{
class StereoPageTest : public ProcessorFixture
{
protected:
    StereoPageTest()
    {
        page.setBounds (36, 446, 840, 214);
        page.setVisible (true);
    }

    // Presses and releases at the centre of segment i. The segment's index is also the value that
    // `stereo` takes.
    void clickMode (int i)
    {
        auto& selector = page.getModeSelector();
        const auto at = selector.getSegmentBounds (i).getCentre();
        selector.mouseDown (mouseAt (selector, at, leftButton(), at));
        selector.mouseUp (mouseAt (selector, at, {}, at));
    }

    ui::StereoPage page { *processor };
};
} // namespace

TEST_F (StereoPageTest, laysOutTheModeTheParagraphAndTheKnobs)
{
    // a = (214 - 108) / 2 = 53; the knob row (452, 53, 364) holds two slots of 124
    EXPECT_EQ (page.getModeSelector().getBounds(), juce::Rectangle<int> (28, 57, 372, 34));
    // The box starts 16 px below the mode control, which ends at 57 + 34 = 91, and is inset by 4
    // px on either side of it.
    EXPECT_EQ (page.getParagraphBox(), juce::Rectangle<float> (32.0f, 107.0f, 364.0f, 60.0f));
    // Two slots of 124 take 248 of the row's 364 px. Half of the remaining 116 goes in front, so
    // Mid starts at 452 + 58 = 510 and Side at 634.
    EXPECT_EQ (page.getMidKnob().getBounds(), juce::Rectangle<int> (510, 53, 124, 108));
    EXPECT_EQ (page.getSideKnob().getBounds(), juce::Rectangle<int> (634, 53, 124, 108));
    EXPECT_FLOAT_EQ (page.getSideKnob().preferredDiameter, 62.0f);
    EXPECT_EQ (page.getModeSelector().background, ui::Palette::inset);
    EXPECT_EQ (page.getChildComponent (0), &page.getModeSelector());
}

TEST_F (StereoPageTest, helpForTheKnobsAndEachSegment)
{
    EXPECT_EQ (page.getMidKnob().getProperties()["helpTitle"].toString(), "Mid");
    EXPECT_EQ (page.getMidKnob().getProperties()["help"].toString(), "How much room the centre of the music makes.");
    EXPECT_EQ (page.getSideKnob().getProperties()["help"].toString(),
               "How much room the sides of the music make. Lower it to keep the music wide.");
    // Titles and texts are in segment order, so entry i of both lists belongs to mode i.
    EXPECT_EQ (page.getModeSelector().getSegmentHelpTitles(), (juce::StringArray { "Linked", "Mid / Side", "Left / Right" }));
    EXPECT_EQ (page.getModeSelector().getSegmentHelpTexts(),
               (juce::StringArray { "Both sides of the music make the same room.",
                                    "Separate amounts for the centre of the music and its sides.",
                                    "The left side makes room for the key's left, the right side for its right." }));
}

TEST_F (StereoPageTest, theModeControlWritesStereoInOneGestureAndFollowsAutomation)
{
    {
        // The recorder's scope ends before the automation below, so it covers only the click.
        ParameterRecorder recorder (*processor);
        clickMode (1);
        EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin stereo", "set stereo", "end stereo" }));
    }
    EXPECT_EQ (get (ids::stereo), 1.0f);
    EXPECT_EQ (page.getModeSelector().getSelected(), 1);

    set (ids::stereo, 2.0f); // the host's automation
    // The control follows the parameter without a tick, while the knobs' active state is read only
    // after one.
    EXPECT_EQ (page.getModeSelector().getSelected(), 2);
    page.refresh (1.0 / 60.0);
    EXPECT_FALSE (page.getMidKnob().active);
}

TEST_F (StereoPageTest, midAndSideCountOnlyInMidSide)
{
    struct Case
    {
        float mode;
        bool active;
    };
    // Mid / Side comes up twice, so the knobs are seen to light up again when the mode returns
    // from Left / Right, not just the first time.
    for (const auto& c : { Case { 0.0f, false }, Case { 1.0f, true }, Case { 2.0f, false }, Case { 1.0f, true } })
    {
        set (ids::stereo, c.mode);
        page.refresh (1.0 / 60.0); // at once, on the next tick
        EXPECT_EQ (page.getMidKnob().active, c.active) << c.mode;
        EXPECT_EQ (page.getSideKnob().active, c.active) << c.mode;
    }
}

TEST_F (StereoPageTest, theParagraphSaysWhatTheModeDoesAndRepaintsOnlyOnAChange)
{
    EXPECT_EQ (ui::StereoPage::paragraphFor (0), "Both sides of the music make the same room. Choose Mid / Side to keep the music wide while the centre makes room.");
    EXPECT_EQ (ui::StereoPage::paragraphFor (1), "Set how much room the centre and the sides make. Lower Side to keep the music wide.");
    EXPECT_EQ (ui::StereoPage::paragraphFor (2), "Each side makes room only for the key on that side. Good for parts panned left and right.");
    // A mode past the last one falls back to the last paragraph.
    EXPECT_EQ (ui::StereoPage::paragraphFor (7), ui::StereoPage::paragraphFor (2));

    // Watching starts before the first tick, because that tick's repaint is part of the count.
    auto& repaints = watchRepaints (page);
    page.refresh (1.0 / 60.0); // the first tick paints the paragraph
    EXPECT_EQ (repaints.count (page.getLocalBounds()), 1);
    page.refresh (1.0 / 60.0);
    page.refresh (1.0 / 60.0);
    // Ticks without a mode change add nothing to the count.
    EXPECT_EQ (repaints.count (page.getLocalBounds()), 1);
    set (ids::stereo, 1.0f);
    page.refresh (1.0 / 60.0);
    // A new mode repaints the whole page once more, as the count is of areas equal to the page's
    // bounds.
    EXPECT_EQ (repaints.count (page.getLocalBounds()), 2);
}

TEST_F (StereoPageTest, picturesOfEachMode)
{
    // All modes are drawn on the same page, so each picture also depends on the tick carrying the
    // new mode over from the one before.
    for (const int mode : { 0, 1, 2 })
    {
        set (ids::stereo, static_cast<float> (mode));
        set (ids::side, 40.0f);
        page.refresh (1.0 / 60.0);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = "stereo_page_mode" + juce::String (mode) + "_x" + juce::String (static_cast<int> (scale));
            const auto image = takePicture (page, name, scale);
            // A picture of the wrong size would put the samples below in the wrong place, so the
            // test stops here.
            ASSERT_EQ (image.getWidth(), static_cast<int> (840 * scale));
            // The paragraph's first line starts at the box's left edge (x 32): ink in the
            // first few pixels of its top line.
            float ink = 0.0f;
            // The loops run in page coordinates and scale each point, so at 2x they read every
            // second pixel: x 64, 66 and so on up to 78. The brightest sample counts, since most
            // of the area between the strokes is background.
            for (int x = 32; x < 40; ++x)
                for (int y = 107; y < 125; ++y)
                    ink = std::max (ink, brightness (image, juce::roundToInt (x * scale), juce::roundToInt (y * scale)));
            EXPECT_GT (ink, 60.0f) << name;
        }
    }
}
} // namespace velmor::testing
