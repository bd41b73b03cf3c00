// Tests of the page functions: the knob row, the one-gesture write, parameter reads, and the
// section header and paragraph drawing.
#include "ui/pages/Page.h"

#include "processor/Parameters.h"
#include "ui/Colours.h"
#include "ui/Typefaces.h"
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/ViewTestSupport.h"

namespace velmor::testing
{
namespace
{
class PageFunctions : public ProcessorFixture
{
};

/** The leftmost and rightmost columns of an image with any pixel brighter than threshold. */
std::pair<int, int> inkColumns (const juce::Image& image, float threshold = 40.0f)
{
    // With no bright pixel the result is { width, -1 }, so left lies beyond right. For the 300 px
    // pictures below that is { 300, -1 }, which fails the edge check of either justification.
    int left = image.getWidth(), right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (brightness (image, x, y) > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    return { left, right };
}
} // namespace

TEST_F (PageFunctions, layoutKnobRowMakesEqualSlotsCentredInTheRow)
{
    struct Case
    {
        juce::Rectangle<int> row;
        int count, maxWidth;
        int firstX, slotWidth;
    };
    // A slot is the row width divided by the count, rounded down and capped at maxWidth, and half
    // of what is left over goes in front. 468 / 5 gives 93, and 468 - 465 leaves 3, so the first
    // knob starts at 360 + 1 = 361. For 700 the cap holds: 700 - 336 leaves 364, and the start is
    // 182.
    for (const auto& c : { Case { { 380, 76, 448, 108 }, 4, 112, 380, 112 },  // fits exactly
                           Case { { 360, 76, 468, 108 }, 5, 112, 361, 93 },   // narrower: remainder split
                           Case { { 0, 5, 700, 40 }, 3, 112, 182, 112 },      // wider: centred
                           Case { { 10, 0, 3, 108 }, 4, 112, 11, 0 } })      // no room: empty slots
    {
        // The components live on the heap, so the plain pointers in knobs stay valid while this
        // vector grows.
        std::vector<std::unique_ptr<juce::Component>> owned;
        std::vector<juce::Component*> knobs;
        for (int i = 0; i < c.count; ++i)
            knobs.push_back (owned.emplace_back (std::make_unique<juce::Component>()).get());
        ui::layoutKnobRow (c.row, knobs, c.maxWidth);
        // The expected height is 108 even for the row that is only 40 high: a knob takes its y
        // from the row but not its height.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (knobs[static_cast<std::size_t> (i)]->getBounds(),
                       juce::Rectangle<int> (c.firstX + i * c.slotWidth, c.row.getY(), c.slotWidth, 108))
                << c.row.toString() << " knob " << i;
    }

    // An empty entry keeps its slot; an empty list does nothing.
    juce::Component a, b;
    // Three entries share 300 px, so a slot is 100. If the empty entry were skipped, two slots of
    // 112 would be centred and b would land at 150 instead of 200.
    ui::layoutKnobRow ({ 0, 0, 300, 108 }, { &a, nullptr, &b }, 112);
    EXPECT_EQ (a.getX(), 0);
    EXPECT_EQ (b.getX(), 200);
    // There is no result to compare. The call only has to return, although there is no count to
    // divide the row by.
    ui::layoutKnobRow ({ 0, 0, 300, 108 }, {}, 112);
}

TEST_F (PageFunctions, setParamWithGestureWritesASnappedValueInOneGesture)
{
    ParameterRecorder recorder (*processor);
    ui::setParamWithGesture (ui::getParam (*processor, ids::threshold), -39.3741f);
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin threshold", "set threshold", "end threshold" }));
    // Snapping takes 0.0041 off the written value, far more than the tolerance, so an unsnapped
    // write would fail here.
    EXPECT_NEAR (ui::getParamValue (*processor, ids::threshold), -39.37f, 1e-4f);
    ui::setParamWithGesture (ui::getParam (*processor, ids::span), 500.0f); // beyond the range
    EXPECT_FLOAT_EQ (ui::getParamValue (*processor, ids::span), 48.0f);

    // An unknown id gives a null parameter and reads as zero. As the write accepts null too, a
    // lookup can be passed straight on without a check.
    EXPECT_EQ (ui::getParam (*processor, "nothing"), nullptr);
    EXPECT_EQ (ui::getParamValue (*processor, "nothing"), 0.0f);
    ui::setParamWithGesture (nullptr, 1.0f); // harmless
}

TEST_F (PageFunctions, sectionHeaderLinesEnd14PxInsideAndLeaveOutNarrowAreas)
{
    juce::Image image (juce::Image::ARGB, 400, 20, true);
    {
        // The inner scope destroys the Graphics before the picture is written and its pixels are
        // read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        ui::drawSectionHeader (g, "Limits", { 0.0f, 0.0f, 400.0f, 20.0f });
    }
    (void) writeTestPicture (image, "page_section_header");
    EXPECT_GT (brightness (image, 15, 10), 10.0f);  // line from x 14 at the middle row
    EXPECT_LT (brightness (image, 13, 10), 1.0f);   // nothing outside it
    // The right line ends at 400 - 14 = 386, which makes 385 its last lit column.
    EXPECT_GT (brightness (image, 385, 10), 10.0f);
    EXPECT_LT (brightness (image, 386, 10), 1.0f);
    EXPECT_LT (brightness (image, 15, 8), 1.0f);    // one pixel high

    // An area that leaves lines of 4 px: none are drawn.
    const float textWidth = ui::makeFont (13.925781f, ui::medium).getStringWidthFloat ("Limits");
    // Each side holds the 14 px inset, a 10 px gap to the text and 4 px of line. Rounding the text
    // width down keeps the line at 4 px or just under: a text of 40.6 gives a width of 96 and
    // lines of 3.7.
    const int width = static_cast<int> (std::floor (textWidth)) + 2 * (14 + 10 + 4);
    juce::Image narrow (juce::Image::ARGB, width, 20, true);
    {
        juce::Graphics g (narrow);
        g.fillAll (juce::Colours::black);
        ui::drawSectionHeader (g, "Limits", { 0.0f, 0.0f, static_cast<float> (width), 20.0f });
    }
    // These four columns are where the left line would run if it were drawn.
    for (int x = 14; x < 18; ++x)
        EXPECT_LT (brightness (narrow, x, 10), 1.0f) << x;
}

TEST_F (PageFunctions, paragraphInkStartsAtTheAreasEdgeForItsJustification)
{
    // The bars carry a side bearing of 262 font units on either side (5 px at 48 px), the
    // fraction slashes one of -400 (the ink reaches 7.7 px beyond the advance): the ink itself,
    // not the glyphs' advance boxes, meets the area's edge.
    struct Case
    {
        const char* name;
        const char* text;
        float fontHeight;
    };
    for (const auto& c : { Case { "sentence", "Clarity shows here once the key plays.", 14.53125f },
                           Case { "bars", "| Mid | Side |", 48.0f },
                           Case { "slashes", "\xe2\x81\x84 Mid \xe2\x81\x84", 48.0f } })
        for (const auto justification : { juce::Justification::topLeft, juce::Justification::topRight })
        {
            const bool left = justification == juce::Justification::topLeft;
            SCOPED_TRACE (juce::String (c.name) + (left ? " left" : " right"));
            juce::Image image (juce::Image::ARGB, 340, 80, true);
            const juce::Rectangle<float> area { 20.0f, 10.0f, 300.0f, 60.0f };
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colours::black);
                ui::drawParagraph (g, juce::String::fromUTF8 (c.text), area, c.fontHeight, ui::Palette::text, justification);
            }
            (void) writeTestPicture (image, juce::String ("page_paragraph_") + c.name + (left ? "_left" : "_right"));
            const auto [inkLeft, inkRight] = inkColumns (image);
            if (left)
                EXPECT_NEAR (inkLeft, 20, 1);
            else
                EXPECT_NEAR (inkRight, 319, 1);
        }
}
} // namespace velmor::testing
