// The segmented control follows its choice parameter both ways and shares spare width.
#include "ui/Segmented.h"

#include "ui/DrawingKit.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
using testing::GestureCounter;

// The members depend on their order: the control attaches to a parameter that the tree provides,
// so it is built after the tree and destroyed before it.
struct SegmentedTest : ::testing::Test
{
    testing::ParameterTree tree;
    juce::RangedAudioParameter& stereo = tree.parameter ("stereo");
    Segmented control { stereo, { "Linked", "Mid / Side", "Left / Right" }, 14.53125f };

    SegmentedTest() { control.setBounds (0, 0, 360, 30); }
    // Calls the handler directly with a left press at the segment's centre, so the effect can be
    // checked without running messages.
    void click (int i) { control.mouseDown (testing::mouseAt (control, control.getSegmentBounds (i).getCentre(), testing::leftButton())); }
};

TEST_F (SegmentedTest, spareWidthIsSharedEquallyOverTheSegments)
{
    float total = 0.0f;
    for (int i = 0; i < 3; ++i)
        total += control.segmentWidth (i);
    // The 6 is the border of 3 at either end; without a caption the rest is the sum of the
    // segments' own widths.
    EXPECT_FLOAT_EQ (control.preferredWidth(), total + 6.0f);

    // Of the 360 units, 354 remain between the borders. What the labels do not need is split in
    // three, and the share would be negative if they needed more.
    const float spare = (354.0f - total) / 3.0f;
    float x = 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto b = control.getSegmentBounds (i);
        EXPECT_NEAR (b.getX(), x, 1e-3f) << i;
        EXPECT_NEAR (b.getWidth(), control.segmentWidth (i) + spare, 1e-3f) << i;
        EXPECT_EQ (b.getY(), 3.0f);
        EXPECT_EQ (b.getHeight(), 24.0f);
        x += b.getWidth();
    }
    // The last segment must end 3 short of the right edge, 360 - 3 = 357, so no width is lost or
    // counted twice.
    EXPECT_NEAR (x, 357.0f, 1e-3f);
}

TEST_F (SegmentedTest, captionTakesItsWidthFirst)
{
    control.caption = "Mode";
    // The caption takes its text width plus 24, and the first segment starts after that and the
    // left border. The preferred width grows by the same amount.
    const float cw = capsTextWidth ("Mode", 11.503906f) + 24.0f;
    EXPECT_NEAR (control.getSegmentBounds (0).getX(), 3.0f + cw, 1e-3f);
    float total = cw + 6.0f;
    for (int i = 0; i < 3; ++i)
        total += control.segmentWidth (i);
    EXPECT_FLOAT_EQ (control.preferredWidth(), total);
}

TEST_F (SegmentedTest, clickWritesTheChoiceInOneGestureAndTheSelectionFollows)
{
    GestureCounter gestures (stereo);
    std::vector<int> changes;
    control.onChange = [&] (int i) { changes.push_back (i); };

    click (2);
    // getValue is normalised to 0..1, so it is converted back before it is compared with a segment
    // index.
    EXPECT_EQ (stereo.convertFrom0to1 (stereo.getValue()), 2.0f);
    EXPECT_EQ (control.getSelected(), 2);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click (2); // the selected segment writes nothing
    EXPECT_EQ (gestures.begins, 1);

    tree.set ("stereo", 1.0f); // host automation
    EXPECT_EQ (control.getSelected(), 1);
    // Two entries for three actions: the click on the segment already selected adds none, while
    // the change from the host is reported like a click.
    EXPECT_EQ (changes, (std::vector<int> { 2, 1 }));
}

TEST_F (SegmentedTest, worksWithAChoiceParameterOfAnyCount)
{
    // The framework's choice parameter needs two choices at least.
    for (const int count : { 2, 3, 5, 9 })
    {
        SCOPED_TRACE (count);
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add ("Choice " + juce::String (i));
        testing::ParameterOnlyProcessor owner; // gestures go to a processor, as in a host
        auto* parameter = new juce::AudioParameterChoice (juce::ParameterID ("choice", 1), "Choice", names, 0);
        // The processor takes ownership of the parameter here. The control is declared later in
        // the loop body, so it goes first and does not outlive what it is attached to.
        owner.addParameter (parameter);
        auto& choice = *parameter;
        Segmented c (choice, names, 14.53125f);
        c.setBounds (0, 0, 100, 26); // narrower than the labels: negative spare width
        EXPECT_EQ (c.getSelected(), 0);
        const auto last = c.getSegmentBounds (count - 1);
        // Even when squeezed, the segments fill the space between the borders exactly: 100 - 3 =
        // 97.
        EXPECT_NEAR (last.getRight(), 97.0f, 1e-3f);
        c.mouseDown (testing::mouseAt (c, last.getCentre(), testing::leftButton()));
        // The written choice is compared with what findSegmentAt gives for the same point, so hit
        // testing and writing must agree at these narrow widths.
        EXPECT_EQ (choice.getIndex(), c.findSegmentAt (last.getCentre()));
        EXPECT_EQ (c.getSelected(), choice.getIndex());
    }
}

TEST_F (SegmentedTest, hoverAndSegmentHelp)
{
    control.mouseMove (testing::mouseAt (control, control.getSegmentBounds (1).getCentre()));
    EXPECT_EQ (control.getHovered(), 1);
    // The point (1, 1) lies in the border of 3 around the segments, so it belongs to none of them.
    EXPECT_EQ (control.findSegmentAt ({ 1.0f, 1.0f }), -1);
    control.mouseExit (testing::mouseAt (control, {}));
    EXPECT_EQ (control.getHovered(), -1);

    control.setSegmentHelp ({ "Linked" }, { "Both channels share one cut." });
    EXPECT_EQ (control.getSegmentHelpTitles()[0], "Linked");
    EXPECT_EQ (control.getSegmentHelpTexts()[0], "Both channels share one cut.");
}

TEST_F (SegmentedTest, picturesOfTheSelection)
{
    const auto bg = Palette::background;
    // The expected colours are built in the order of the layers: the translucent fill over the
    // window background, then a thin white over that for the selected segment.
    const auto fill = testing::over (bg, Palette::surface.interpolatedWith (juce::Colour (0xff0c0e1a), 0.6f).withAlpha (158.0f / 255.0f));
    const auto selectedFill = testing::over (fill, juce::Colours::white.withAlpha (19.0f / 255.0f));
    for (const int selected : { 0, 2 })
    {
        tree.set ("stereo", (float) selected);
        // Segment 1 is hovered in both rounds but not selected in either. Expecting the plain fill
        // there shows that hovering leaves the ground colour as it is.
        control.mouseMove (testing::mouseAt (control, control.getSegmentBounds (1).getCentre()));
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto picture = testing::takePicture (control, "segmented_" + juce::String (selected) + "_x" + juce::String ((int) scale), scale);
            for (int i = 0; i < 3; ++i)
            {
                // Inside segment i, 6 units from its left end, 4 below its centre: no text there.
                const auto b = control.getSegmentBounds (i);
                // Bounds are in component units and the picture is in pixels, so both coordinates
                // are multiplied by the scale.
                const auto px = picture.getPixelAt ((int) ((b.getX() + 12.0f) * scale), (int) ((b.getCentreY() + 4.0f) * scale));
                EXPECT_LE (testing::colourDistance (px, i == selected ? selectedFill : fill), 2) << i << " at x" << scale;
            }
        }
    }
}
} // namespace
} // namespace velmor::ui
