// The page tabs: opening, closing and reopening pages, and the layout by the medium face.
#include "ui/TabBar.h"

#include "ui/Typefaces.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
// The order gives the tab indices 0 to 4. Index 5, one past the last name, stands for the end
// element in getTabBounds and getHovered.
const juce::StringArray pages { "Sensitivity", "Timing", "Frequencies", "Key", "Stereo" };

struct TabBarTest : ::testing::Test
{
    // Declared before the bar, so the framework is up before fonts are measured and shuts down
    // after the bar is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    TabBar bar { pages };
    std::vector<int> changes;

    TabBarTest()
    {
        bar.setBounds (0, 0, bar.preferredWidth(), 28);
        bar.onChange = [this] (int i) { changes.push_back (i); };
    }

    // Works out a tab's width apart from the bar: the text in the medium face, rounded up to a
    // whole unit, plus 30.
    static float widthOf (const juce::String& name)
    {
        return std::ceil (makeFont (15.136719f, FontFace::medium, 0.0f, false).getStringWidthFloat (name)) + 30.0f;
    }

    void clickTab (int i) { bar.mouseDown (testing::mouseAt (bar, bar.getTabBounds (i).getCentre(), testing::leftButton())); }
};

TEST_F (TabBarTest, tabsLieEndToEndInTheMediumFace)
{
    float x = 0.0f, sum = 0.0f;
    for (int i = 0; i < pages.size(); ++i)
    {
        // Exact comparison is fine here, because the widths are whole numbers and their sums carry
        // no rounding error.
        EXPECT_EQ (bar.getTabBounds (i), juce::Rectangle<float> (x, 0.0f, widthOf (pages[i]), 28.0f)) << i;
        x += widthOf (pages[i]);
        sum += widthOf (pages[i]);
    }
    EXPECT_EQ (bar.preferredWidth(), (int) std::ceil (sum + 19.0f));
    // The end element is 26 wide, but the bar adds only 19 to the tabs, so it covers the last 7
    // units of the last tab. Its centre lies 6 units past the tabs, which is why the tests press
    // at centres.
    EXPECT_EQ (bar.getTabBounds (5), juce::Rectangle<float> ((float) bar.getWidth() - 26.0f, 0.0f, 26.0f, 28.0f));
    // Indices beyond the end element or below zero give an empty rectangle.
    EXPECT_TRUE (bar.getTabBounds (6).isEmpty());
    EXPECT_TRUE (bar.getTabBounds (-1).isEmpty());

    const auto before = bar.getTabBounds (3);
    bar.setSelected (2, false); // selection never shifts the tabs
    EXPECT_EQ (bar.getTabBounds (3), before);
}

TEST_F (TabBarTest, withNoPageOpenTheEndElementOpensTheLastOpenTab)
{
    EXPECT_EQ (bar.getSelected(), -1);
    bar.mouseDown (testing::mouseAt (bar, bar.getTabBounds (5).getCentre(), testing::leftButton()));
    EXPECT_EQ (bar.getSelected(), 0); // tab 0 before any was opened
    clickTab (3);
    EXPECT_EQ (bar.getSelected(), 3);
    bar.mouseDown (testing::mouseAt (bar, bar.getTabBounds (5).getCentre(), testing::leftButton()));
    EXPECT_EQ (bar.getSelected(), -1); // closes
    bar.mouseDown (testing::mouseAt (bar, bar.getTabBounds (5).getCentre(), testing::leftButton()));
    EXPECT_EQ (bar.getSelected(), 3); // reopens the last
    // Closing is reported as -1, and the first press on the end element counts as opening tab 0.
    EXPECT_EQ (changes, (std::vector<int> { 0, 3, -1, 3 }));
}

TEST_F (TabBarTest, clickingTheOpenTabClosesThePageArea)
{
    clickTab (1);
    clickTab (1);
    EXPECT_EQ (bar.getSelected(), -1);
    // Closing keeps the last open tab, which the end element needs in order to reopen it.
    EXPECT_EQ (bar.getLastOpen(), 1);
    EXPECT_EQ (changes, (std::vector<int> { 1, -1 }));
}

TEST_F (TabBarTest, setSelectedClampsAndNotifiesOnlyWhenAsked)
{
    // Too high an index is brought down to the last tab, 7 to 4, and any below zero ends as -1,
    // which means closed.
    bar.setSelected (7, true);
    EXPECT_EQ (bar.getSelected(), 4);
    bar.setSelected (4, true); // no change, no call
    bar.setSelected (-5, false);
    EXPECT_EQ (bar.getSelected(), -1);
    // Only the first of the three calls is reported: the second changes nothing and the third asks
    // for silence.
    EXPECT_EQ (changes, (std::vector<int> { 4 }));
    EXPECT_EQ (bar.getLastOpen(), 4);
}

TEST_F (TabBarTest, hoverFindsTabsAndTheEndElement)
{
    bar.mouseMove (testing::mouseAt (bar, bar.getTabBounds (2).getCentre()));
    EXPECT_EQ (bar.getHovered(), 2);
    bar.mouseMove (testing::mouseAt (bar, bar.getTabBounds (5).getCentre()));
    EXPECT_EQ (bar.getHovered(), 5);
    bar.mouseExit (testing::mouseAt (bar, {}));
    EXPECT_EQ (bar.getHovered(), -1);
}

TEST_F (TabBarTest, picturesWithAndWithoutAnOpenPage)
{
    const auto bg = Palette::background;
    for (const int open : { -1, 2 })
    {
        // Selects without notifying; the pictures need only the state.
        bar.setSelected (open, false);
        bar.mouseMove (testing::mouseAt (bar, bar.getTabBounds (5).getCentre())); // end element hovered
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = "tabbar_" + juce::String (open < 0 ? "none" : "open") + "_x" + juce::String ((int) scale);
            const auto picture = testing::takePicture (bar, name, scale);
            const auto end = bar.getTabBounds (5);
            // The hover disc left of the chevron (radius 11 around (ex, ey), ey = 11).
            EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) ((end.getCentreX() - 8.0f) * scale), (int) (11.0f * scale)),
                                                testing::over (bg, juce::Colours::white.withAlpha (15.0f / 255.0f))), 1);
            if (open >= 0)
            {
                // The underline: 18 x 1.5 from y h - 3.25.
                const auto tab = bar.getTabBounds (open);
                // The underline spans 24.75 to 26.25, and 28 - 2.5 = 25.5 is its middle. At scale
                // 2 that is pixel row 51, well inside the 49.5 to 52.5 it covers.
                const auto px = picture.getPixelAt ((int) (tab.getCentreX() * scale), (int) ((28.0f - 2.5f) * scale));
                EXPECT_LE (testing::colourDistance (px, Palette::accent), scale == 2.0f ? 2 : 80);
            }
        }
    }
}
} // namespace
} // namespace velmor::ui
