// The editor content: where its parts lie at two window scales, how the stored page opens,
// how the page area moves, and the status strip's values and picture.
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/views/SpectrumProbe.h"

#include "ui/Colours.h"

namespace velmor::testing
{
namespace
{
using ui::SpectrumView;
/** A child's bounds in the editor window's pixels. */
juce::Rectangle<int> inWindow (VelmorEditor& editor, juce::Component& child)
{
    // getLocalArea applies every transform between the child and the window, so the result
    // includes the window scale, while the child's own getBounds stays in design units.
    return editor.getLocalArea (&child, child.getLocalBounds());
}

class ContentLayout : public EditorTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (ContentLayout, partsLieAtTheirDesignRectanglesTimesTheScale)
{
    const float scale = GetParam();
    processor.windowScale = scale;
    auto& window = openEditor();
    auto& c = content();
    // Rounds the scaled rectangle to whole pixels for comparison. At scale 2 the spectrum's (0,
    // 64, 1120, 376) becomes (0, 128, 2240, 752).
    const auto scaled = [scale] (int x, int y, int w, int h)
    {
        return juce::Rectangle<float> (x * scale, y * scale, w * scale, h * scale).toNearestInt();
    };

    EXPECT_EQ (window.getWidth(), juce::roundToInt (1120 * scale));
    EXPECT_EQ (window.getHeight(), juce::roundToInt (720 * scale));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 1120, 720)); // design bounds, scaled by transform
    EXPECT_EQ (inWindow (window, c.header), scaled (0, 0, 1120, 64));
    EXPECT_EQ (inWindow (window, c.spectrum), scaled (0, 64, 1120, 376));
    EXPECT_EQ (inWindow (window, c.column), scaled (0, 440, 1120, 250));
    // This area is a plain rectangle in the content's own coordinates, so it is compared unscaled
    // at both scales. It ends at 716, 4 px above the content's bottom edge.
    EXPECT_EQ (c.statusArea, juce::Rectangle<int> (0, 692, 1120, 24));

    const auto tabs = c.tabs.getBounds();
    EXPECT_EQ (tabs.getY(), 662);
    EXPECT_EQ (tabs.getHeight(), 28);
    EXPECT_EQ (tabs.getWidth(), c.tabs.preferredWidth());
    // The 19 px end element is left out before halving, and the halving is in integers: a width of
    // 419 would give 200 and so need x = 360.
    EXPECT_EQ (tabs.getX() + (tabs.getWidth() - 19) / 2, 560) << "the tabs without the end element centre on 560";
    EXPECT_EQ (inWindow (window, c.tabs), scaled (tabs.getX(), 662, tabs.getWidth(), 28));
}

std::string scaleName (const ::testing::TestParamInfo<float>& scale)
{
    // GoogleTest accepts only letters, digits and underscores here and needs each name to be
    // unique. Rounding removes the decimal point, but 1.0 and 1.25 would both become scale1, so a
    // new scale must round to a different number.
    return "scale" + std::to_string (juce::roundToInt (scale.param));
}

INSTANTIATE_TEST_SUITE_P (Scales, ContentLayout, ::testing::Values (1.0f, 2.0f), scaleName);

struct StoredPageCase
{
    int stored;
    // -1 means that no tab is selected; openPage still holds a valid index then.
    int selected;
    int openPage;
    float transition;
};

TEST_F (EditorTest, theStoredPageOpensAtOnceClampedToThePages)
{
    // The range is -1 to 4: 7 clamps to the last page, and -5 clamps to -1, which opens nothing.
    // The stored 0 shows that the first page is told apart from none.
    for (const auto& c : { StoredPageCase { 2, 2, 2, 1.0f }, StoredPageCase { -1, -1, 0, 0.0f },
                           StoredPageCase { 7, 4, 4, 1.0f }, StoredPageCase { -5, -1, 0, 0.0f },
                           StoredPageCase { 0, 0, 0, 1.0f } })
    {
        SCOPED_TRACE (c.stored);
        // The value must be stored before the editor opens, because the test is about what a new
        // editor takes from the processor.
        processor.page = c.stored;
        openEditor();
        EXPECT_EQ (content().tabs.getSelected(), c.selected);
        EXPECT_EQ (content().openPage, c.openPage);
        EXPECT_EQ (content().tabs.getLastOpen(), c.openPage);
        EXPECT_EQ (content().pageTransition, c.transition);
        EXPECT_EQ (content().column.transition, c.transition) << "the column takes its layout at once";
        // With no tab selected openPage is 0, yet page 0 must stay hidden, so the expectation
        // needs the selection as well as the index.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (content().pageAt (i).isVisible(), c.selected >= 0 && i == c.openPage) << i;
        // Closing here makes the next case build a new editor from its own stored page.
        closeEditor();
    }
}

struct TransitionCase
{
    float transition;
    bool visible;
    float alpha;
    int y;
};

TEST_F (EditorTest, theOpenPageSlidesUpAndFadesInWithTheTransition)
{
    processor.page = 1;
    openEditor();
    auto& c = content();
    // b = t^2 (3 - 2t): 0.1 -> 0.028, 0.5 -> 0.5; alpha = (b - 0.25) / 0.75; y = 446 + round (10 (1 - b)).
    for (const auto& t : { TransitionCase { 0.0f, false, 0.0f, 456 }, TransitionCase { 0.1f, true, 0.0f, 456 },
                           TransitionCase { 0.5f, true, 1.0f / 3.0f, 451 }, TransitionCase { 1.0f, true, 1.0f, 446 } })
    {
        SCOPED_TRACE (t.transition);
        // The transition is set by hand and the layout called directly, so each position is
        // checked without any animation step running.
        c.pageTransition = t.transition;
        c.layoutPages();
        auto& page = c.pageAt (1);
        EXPECT_EQ (page.isVisible(), t.visible);
        // JUCE keeps a component's alpha in 8 bits, so the value read back can be off by half a
        // step, about 0.002.
        EXPECT_NEAR (page.getAlpha(), t.alpha, 0.003f);
        EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (36, t.y, 840, 214));
        EXPECT_FALSE (c.pageAt (0).isVisible());
    }
}

TEST_F (EditorTest, closingThePageAreaKeepsTheOpenPageAndStoresNone)
{
    processor.page = 2;
    openEditor();
    content().tabs.setSelected (-1, true);
    EXPECT_EQ (processor.page.load(), -1);
    EXPECT_EQ (content().openPage, 2) << "the closing animation shows the page that was open";
    EXPECT_TRUE (content().pageAt (2).isVisible()) << "still fully open until the tick moves it";

    // Selecting a page from the closed state replaces the remembered page 2, in the content as
    // well as in the processor.
    content().tabs.setSelected (4, true);
    EXPECT_EQ (processor.page.load(), 4);
    EXPECT_EQ (content().openPage, 4);
}

TEST_F (EditorTest, theKeyChipOpensTheKeyPageUnlessItIsOpen)
{
    processor.page = 1;
    openEditor();
    auto& c = content();
    int changes = 0;
    // The original callback is copied before it is replaced, so the wrapper can count a change and
    // still pass it on; without that call the content would not follow the tabs.
    const auto hook = c.tabs.onChange;
    c.tabs.onChange = [&] (int i) { ++changes; hook (i); };

    c.header.onKey();
    EXPECT_EQ (c.tabs.getSelected(), 3);
    EXPECT_EQ (c.tabs.getLastOpen(), 3);
    EXPECT_EQ (c.openPage, 3);
    EXPECT_EQ (processor.page.load(), 3);
    EXPECT_EQ (c.pageTransition, 1.0f) << "switching pages does not animate";
    EXPECT_TRUE (c.pageAt (3).isVisible());
    EXPECT_FALSE (c.pageAt (1).isVisible());

    c.header.onKey();
    // The count covers both presses: the first switched from page 1 to 3, and the second must add
    // nothing.
    EXPECT_EQ (changes, 1) << "the Key chip with the Key page open does nothing";
}

struct RateCase
{
    double rate;
    const char* text;
};

TEST_F (EditorTest, sampleRateTextShowsDecimalsOnlyOffWholeKilohertz)
{
    openEditor();
    // 47999.5 Hz is a hair off 48 kHz and must read as the whole number, while 44.1, 88.2 and
    // 176.4 keep their one decimal.
    for (const auto& c : { RateCase { 44100.0, "44.1 kHz" }, RateCase { 47999.5, "48 kHz" }, RateCase { 48000.0, "48 kHz" },
                           RateCase { 88200.0, "88.2 kHz" }, RateCase { 96000.0, "96 kHz" }, RateCase { 192000.0, "192 kHz" },
                           RateCase { 32000.0, "32 kHz" }, RateCase { 176400.0, "176.4 kHz" } })
    {
        // The editor stays open across the cases, so the text must follow each newly prepared rate
        // and not one kept from when the editor opened.
        prepare (processor, c.rate, 512);
        EXPECT_EQ (content().sampleRateText(), c.text) << c.rate;
    }
}

TEST_F (EditorTest, sampleRateTextBeforeAnyPrepareIs48kHz)
{
    openEditor();
    EXPECT_EQ (content().sampleRateText(), "48 kHz");
}

struct LatencyCase
{
    float lookahead;
    float link;
    float role;
    const char* text;
};

TEST_F (EditorTest, latencyTextIsTheLookaheadExceptWhenSendingInALinkGroup)
{
    openEditor();
    // Zero needs both a link group and role 1: group 2 with role 0, and role 1 without a group,
    // each still show the lookahead.
    for (const auto& c : { LatencyCase { 5.0f, 0.0f, 0.0f, "5.0 ms" }, LatencyCase { 5.0f, 1.0f, 1.0f, "0.0 ms" },
                           LatencyCase { 5.0f, 2.0f, 0.0f, "5.0 ms" }, LatencyCase { 5.0f, 0.0f, 1.0f, "5.0 ms" },
                           LatencyCase { 12.5f, 0.0f, 0.0f, "12.5 ms" }, LatencyCase { 0.0f, 0.0f, 0.0f, "0.0 ms" },
                           LatencyCase { 30.0f, 0.0f, 0.0f, "30.0 ms" } })
    {
        setParameter (processor, "lookahead", c.lookahead);
        setParameter (processor, "link", c.link);
        setParameter (processor, "linkrole", c.role);
        EXPECT_EQ (content().latencyText(), c.text) << c.lookahead << " ms, link " << c.link << ", role " << c.role;
    }
}

/** Writes a picture into the build tree, beside the test program. */
void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    // FileOutputStream appends to an existing file, so a picture left by an earlier run has to go
    // first or the new one would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Whether any pixel of the area differs from the background by more than a few levels. */
bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Ink is a pixel whose brightest channel is above 0.2, about 51 of 255, so this relies on a
    // dark background. The area must lie inside the image, since BitmapData does not clip
    // coordinates.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The right and bottom edges are exclusive. An empty area has no pixels to visit and reports
    // no ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > 0.2f)
                return true;
    return false;
}

TEST_F (EditorTest, statusStripShowsTheHelpLeftAndTheValuesRight)
{
    auto& window = openEditor();
    auto& c = content();
    // A snapshot at scale 1 has one pixel per design unit, so the areas below can be given in
    // design coordinates.
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    savePicture (image, "content-status-default.png");

    // Help from x 30, values ending 30 px from the right edge; nothing in the margins.
    EXPECT_TRUE (hasInk (image, { 30, 692, 200, 24 })) << "the default help text";
    EXPECT_TRUE (hasInk (image, { 950, 692, 140, 24 })) << "latency and sample rate";
    // Both margin areas are 28 px wide, which leaves 2 px of slack beside the text limits at 30
    // and 1090.
    EXPECT_FALSE (hasInk (image, { 0, 692, 28, 24 }));
    EXPECT_FALSE (hasInk (image, { 1092, 692, 28, 24 }));
    EXPECT_FALSE (hasInk (image, { 500, 692, 300, 24 })) << "the gap between help and values";

    window.showNotice ("Saved", "the preset is in your presets folder now.");
    const auto withTitle = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    savePicture (withTitle, "content-status-title.png");
    EXPECT_TRUE (hasInk (withTitle, { 30, 692, 30, 24 })) << "the title";
}
/** Steps the spectrum n times by dt and counts the picture updates (each one restarts the
    elapsed time). */
int pictureUpdates (VelmorEditor::Content& c, int steps, double dt)
{
    int updates = 0;
    for (int i = 0; i < steps; ++i)
    {
        c.advanceSpectrum (dt);
        // The exact comparison works because an update sets the elapsed time to zero; dt has to be
        // above zero for other steps to differ.
        updates += c.spectrumElapsed == 0.0 ? 1 : 0;
    }
    return updates;
}

TEST_F (EditorTest, theSpectrumPictureUpdatesAsOftenAsItsCostAllows)
{
    openEditor();
    auto& c = content();
    ui::SpectrumProbe::mouseOver (c.spectrum) = true; // a pointer over the picture: it always needs a repaint
    ui::SpectrumProbe::updateCostMs (c.spectrum) = 3.0;
    ui::SpectrumProbe::paintCostMs (c.spectrum) = 6.0; // 9 ms per update: one every 0.06 s spends 15 % drawing

    EXPECT_EQ (pictureUpdates (c, 1, 0.016), 1) << "the first step updates at once";
    // 0.06 <= elapsed + 0.002 first holds after four steps of 16 ms (0.064 s).
    EXPECT_EQ (pictureUpdates (c, 3, 0.016), 0);
    EXPECT_EQ (pictureUpdates (c, 1, 0.016), 1);
    // The previous call ended on an update, so the count starts from zero: 40 steps make ten
    // groups of four.
    EXPECT_EQ (pictureUpdates (c, 40, 0.016), 10);

    ui::SpectrumProbe::paintCostMs (c.spectrum) = 500.0; // however slow, at least 15 updates a second
    // Four steps reach only 0.064 + 0.002 = 0.066 s, just short of 1/15 s, so the fifth one
    // updates.
    EXPECT_EQ (pictureUpdates (c, 60, 0.016), 60 / 5) << "every 1/15 s: five steps of 16 ms";

    // The 500 ms paint cost is still set, so the drag has to override the cost limit.
    ui::SpectrumProbe::dragSide (c.spectrum) = SpectrumView::lowSide; // a dragged handle is followed at every step
    EXPECT_EQ (pictureUpdates (c, 10, 0.016), 10);
}

TEST_F (EditorTest, theContentWithAPageOpenAtScaleTwo)
{
    processor.page = 0;
    processor.windowScale = 2.0f;
    openEditor();
    auto& c = content();
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f);
    savePicture (image, "content-page-open-scale2.png");
    EXPECT_EQ (image.getWidth(), 2240);
    // The snapshot is taken at scale 2, so the page's design rectangle is doubled to find it in
    // the picture.
    EXPECT_TRUE (hasInk (image, { 2 * 36, 2 * 446, 2 * 840, 2 * 214 })) << "the Sensitivity page";
}

TEST_F (EditorTest, theWindowFillsOnlyWhatItsContentLeavesUncovered)
{
    // The content covers the window whole at scale 2; at 1000 px wide (a scale of 0.89285713)
    // it ends 0.14 px above the window's 643rd row, which the window fills itself.
    for (const auto& [scale, filledRows] : { std::pair { 2.0f, 0 }, std::pair { 1000.0f / 1120.0f, 1 } })
    {
        SCOPED_TRACE (scale);
        processor.windowScale = scale;
        auto& window = openEditor();
        juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), false);
        // Red marks the pixels that the window's paint leaves alone.
        image.clear (image.getBounds(), juce::Colours::red);
        {
            // The inner scope ends the graphics context before any pixel is read, so that the
            // drawing is complete in the image.
            juce::Graphics g (image);
            window.paint (g); // the window's own drawing, without its children
        }
        const int height = window.getHeight();
        for (const int y : { 0, height / 2, height - 2, height - 1 })
        {
            // At a height of 643 with one filled row only y = 642 passes; with no filled rows none
            // does.
            const bool filled = y >= height - filledRows;
            EXPECT_EQ (image.getPixelAt (window.getWidth() / 2, y), filled ? ui::Palette::background : juce::Colours::red) << y;
        }
        closeEditor();
    }
}

TEST_F (EditorTest, theSpectrumViewDrawsTheContentsBackdrop)
{
    openEditor();
    // The addresses are compared, so an equal copy of the backdrop would not pass.
    EXPECT_EQ (ui::SpectrumProbe::backdrop (content().spectrum), &content().backdrop);
    // The offset is the spectrum's top edge in the content, just below the 64 px header.
    EXPECT_EQ (ui::SpectrumProbe::backdropOffset (content().spectrum), juce::Point<float> (0.0f, 64.0f));
}
} // namespace
} // namespace velmor::testing
