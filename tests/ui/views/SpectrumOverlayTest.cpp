// What the spectrum view draws over its picture, against a real processor: the hover readout's
// lines, the value labels' places, the legend's halo image, the handles' pixels, the skipping
// of overlays outside a partial repaint, and pictures of the overlays and guidance cards.
#include "processor/Parameters.h"
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/SpectrumProbe.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Typefaces.h"
#include "ui/views/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor
{
namespace
{
using ui::SpectrumView;
// The readout writes negative levels with this sign and not with an ASCII hyphen. The wrapper
// makes juce read the bytes as UTF-8, which a plain char pointer would not.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
// Opaque, so the centre of a handle has exactly this colour whatever music lies behind it, and the
// tests can compare pixels for equality.
const juce::Colour handleFill { 0xff05070cu };

/** The contrast ratio of two colours (relative luminance of sRGB, as for text on screens). */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 21 for black on white (1.05 / 0.05).
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The brightest pixel of an image inside an area. */
float brightest (const juce::Image& image, juce::Rectangle<float> area)
{
    float most = 0.0f;
    for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
        for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            most = std::max (most, testing::brightness (image, x, y));
    return most;
}

// Joins a real processor to a view of 1120 by 376 points. Tests write levels straight into the
// engine's display data or, through the probe, into the view's shown values, then take a picture
// and read back what painting stored.
class SpectrumOverlayTest : public testing::ProcessorFixture
{
protected:
    SpectrumOverlayTest() { view->setSize (1120, 376); }

    /** A music spectrum falling 3 dB per octave with a key around 1 to 4 kHz, a cut where
        they meet, Link-free; the view settled on it. */
    void showMusicAndKey (float cutDb = 6.0f)
    {
        auto& d = processor->engine.display;
        d.activeBandCount = 60;
        // Fills the whole arrays, also any bands past the active count.
        for (int i = 0; i < dsp::kBandCount; ++i)
        {
            const float f = dsp::bandCentreHz (i);
            const float octave = std::log2 (f / 1000.0f);
            // The sine adds dips of up to 6 dB, so neighbouring bands differ and the curve is not
            // a plain slope.
            d.musicLevelDb[i] = -30.0f - 3.0f * octave - 6.0f * std::abs (std::sin (0.7f * (float) i));
            d.keyLevelDb[i] = -40.0f - 12.0f * std::abs (octave - 1.0f);
            // A triangle over two octaves: the full cut at 2 kHz, half of it at 1.41 and 2.83 kHz,
            // none from 1 kHz down and from 4 kHz up. Both rows of the cut get the same values.
            d.cutDb[0][i] = d.cutDb[1][i] = std::abs (octave - 1.0f) < 1.0f ? cutDb * (1.0f - std::abs (octave - 1.0f)) : 0.0f;
            d.keyWeight[i] = 1.0f;
        }
        settle();
    }

    // Advances the view by ten seconds in steps of a 60 Hz frame, so that its smoothed values and
    // fades come to rest. Without it a picture would catch them on their way.
    void settle()
    {
        for (int i = 0; i < 600; ++i)
            view->advance (1.0 / 60.0);
    }

    // Also called for its side effect: painting stores the label bounds and the halo that the
    // tests read, so these are only up to date after a picture.
    juce::Image picture (const juce::String& name, float scale = 1.0f) { return testing::takePicture (*view, name, scale); }

    // Held by pointer so that a test can replace it with a fresh view. The processor belongs to
    // the base class and is therefore destroyed after the view that refers to it.
    std::unique_ptr<ui::SpectrumView> view = std::make_unique<ui::SpectrumView> (*processor);
};

TEST_F (SpectrumOverlayTest, theHoverReadoutReadsTheBandsUnderThePointer)
{
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        // Written straight into the shown values, with no advance afterwards, so no smoothing
        // changes them. Each band has its own level and cut, so the text tells which band was
        // read.
        ui::SpectrumProbe::shownKeyDb (*view)[i] = -20.0f - (float) i;
        ui::SpectrumProbe::shownKeyWeight (*view)[i] = 1.0f;
        ui::SpectrumProbe::shownCutDb (*view)[0][i] = 0.1f * (float) i;
    }
    // With 60 bands the last is number 59, which explains the texts for 20480 Hz: -20 - 59 = -79
    // dB and 0.1 * 59 = 5.9 dB.
    ui::SpectrumProbe::bandCount (*view) = 60;

    // 20 Hz is band 0 exactly; beyond the last active band, the last band.
    auto lines = view->hoverReadoutLines (20.0f);
    EXPECT_EQ (lines[0], "20 Hz");
    EXPECT_EQ (lines[1], "Key " + minus + "20 dB");
    EXPECT_EQ (lines[2], "Music untouched");
    lines = view->hoverReadoutLines (20480.0f);
    EXPECT_EQ (lines[1], "Key " + minus + "79 dB");
    EXPECT_EQ (lines[2], "Music down 5.9 dB");

    // A quarter of the way from band 12 to band 13 (80 Hz x 2^(1/24)).
    lines = view->hoverReadoutLines (80.0f * std::exp2 (1.0f / 24.0f));
    EXPECT_EQ (lines[1], "Key " + minus + "32 dB"); // -32.25
    EXPECT_EQ (lines[2], "Music down 1.2 dB");       // 1.225

    ui::SpectrumProbe::shownKeyDb (*view)[0] = -20.0f;
    // A weight of 0.5 leaves half of the key out and the text says so. With 0.96 further down, the
    // missing 4 % is too little to be mentioned.
    ui::SpectrumProbe::shownKeyWeight (*view)[0] = 0.5f;
    EXPECT_EQ (view->hoverReadoutLines (20.0f)[1], "Key " + minus + "20 dB, 50 % left out");
    ui::SpectrumProbe::shownKeyDb (*view)[0] = -115.0f;
    EXPECT_EQ (view->hoverReadoutLines (20.0f)[1], "Key silent");
    ui::SpectrumProbe::shownKeyDb (*view)[0] = 3.0f;
    ui::SpectrumProbe::shownKeyWeight (*view)[0] = 0.96f;
    EXPECT_EQ (view->hoverReadoutLines (20.0f)[1], "Key 3 dB");
    // 0.04 dB would round to 0.0 and so reads as untouched. The value -0.06 after it shows that
    // the size of the cut counts, not its sign.
    ui::SpectrumProbe::shownCutDb (*view)[0][0] = 0.04f;
    EXPECT_EQ (view->hoverReadoutLines (20.0f)[2], "Music untouched");
    ui::SpectrumProbe::shownCutDb (*view)[0][0] = -0.06f;
    EXPECT_EQ (view->hoverReadoutLines (20.0f)[2], "Music down 0.1 dB");
}

TEST_F (SpectrumOverlayTest, valueLabelsStayBesideTheirHandlesApartAndInsideThePlot)
{
    picture ("spectrum-overlay-labels-default");
    const auto lo = view->limitHandlePosition (SpectrumView::lowSide), hi = view->limitHandlePosition (SpectrumView::highSide);
    // By default the labels lie between the two handles, 12 points from each. Top and height put
    // them level with the handle: 7 points above its middle and 14 high.
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0].getX(), lo.x + 12.0f);
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[1].getRight(), hi.x - 12.0f);
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0].getY(), lo.y - 7.0f);
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0].getHeight(), 14.0f);

    // Close together: each label goes to the outer side of its handle.
    set (ids::focuslo, 1000.0f);
    set (ids::focushi, 1300.0f);
    picture ("spectrum-overlay-labels-close");
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0].getRight(), view->limitHandlePosition (SpectrumView::lowSide).x - 12.0f);
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[1].getX(), view->limitHandlePosition (SpectrumView::highSide).x + 12.0f);

    // At the stops: kept 4 px inside the plot.
    set (ids::focuslo, 20.0f);
    set (ids::focushi, 20480.0f);
    picture ("spectrum-overlay-labels-stops");
    EXPECT_GE (ui::SpectrumProbe::valueLabelBounds (*view)[0].getX(), 4.0f);
    EXPECT_LE (ui::SpectrumProbe::valueLabelBounds (*view)[1].getRight(), 1116.0f);
    EXPECT_GE (view->findValueLabelAt (ui::SpectrumProbe::valueLabelBounds (*view)[1].getCentre()), 1);
}

TEST_F (SpectrumOverlayTest, aLabelUnderItsOpenValueEntryIsNotDrawn)
{
    const auto paintAlone = [this]
    {
        juce::Image image (juce::Image::RGB, 1120, 376, true);
        juce::Graphics g (image);
        // paint draws the view without its child components. Through paintEntireComponent the open
        // entry would cover the label's place and hide whether the label was drawn.
        view->paint (g); // the view's own drawing, without the entry on top
        return image;
    };
    const auto closed = paintAlone();
    // Copied before the entry opens, so that both images are measured over the same areas.
    const auto low = ui::SpectrumProbe::valueLabelBounds (*view)[0], high = ui::SpectrumProbe::valueLabelBounds (*view)[1];
    view->showValueEntry (SpectrumView::highSide);
    const auto open = paintAlone();
    EXPECT_GT (brightest (closed, high), 120.0f);
    EXPECT_LT (brightest (open, high), 40.0f) << "the high label is left out";
    EXPECT_EQ (brightest (open, low), brightest (closed, low)) << "the low label stays";
}

TEST_F (SpectrumOverlayTest, theLegendHaloIsADitheredDarkDiscMadeOncePerScale)
{
    // The halo is shown only when music runs behind the legend, so the levels must be there before
    // the first picture.
    showMusicAndKey();
    for (float s : { 1.0f, 2.0f })
    {
        picture ("spectrum-overlay-halo-x" + juce::String ((int) s), s);
        ASSERT_TRUE (ui::SpectrumProbe::legendHaloShown (*view)) << "the music runs behind the legend";
        const auto& halo = ui::SpectrumProbe::haloImage (*view);
        ASSERT_EQ (halo.getWidth(), (int) std::ceil (400.0f * s));
        ASSERT_EQ (ui::SpectrumProbe::haloScale (*view), s);
        const auto& noise = ui::getNoiseTile();
        // Four pixels: the corner outside the disc, the middle, about half way out to the right
        // where the slope changes, and about 0.7 of the way up.
        for (const auto& [j, i] : { std::pair { 0, 0 }, std::pair { (int) (200 * s), (int) (100 * s) },
                                   std::pair { (int) (300 * s), (int) (100 * s) }, std::pair { (int) (200 * s), (int) (30 * s) } })
        {
            // The disc is an ellipse with half axes of 200 and 100 points. Dividing by them makes
            // d = 1 its rim. The added 0.5 takes the middle of the pixel.
            const float x = (((float) j + 0.5f) / s - 200.0f) / 200.0f, y = (((float) i + 0.5f) / s - 100.0f) / 100.0f;
            const float d = std::sqrt (x * x + y * y);
            // Alpha falls from 0.7 in the middle to 0.5 half way out, then evenly to 0 at the rim.
            // Both formulas give 0.5 at d = 0.5, so no ring shows where they meet.
            const float a = d >= 1.0f ? 0.0f : (d < 0.5f ? 0.7f - 0.4f * d : 1.0f - d);
            const float n = d >= 1.0f ? 0.0f : noise[(size_t) (i % 64)][(size_t) (j % 64)];
            const auto p = halo.getPixelAt (j, i);
            // The noise is added before the fraction is cut off, which breaks up bands in the dark
            // slope. For pixel (200, 30) at scale 1, d is 0.695 and a * 255 is 77.8, so alpha is
            // 77 or 78 depending on the noise.
            EXPECT_EQ (p.getAlpha(), juce::jlimit (0, 255, (int) (a * 255.0f + n))) << j << " " << i;
        }
    }
    const auto image = ui::SpectrumProbe::haloImage (*view);
    picture ("spectrum-overlay-halo-again", 2.0f);
    // A juce Image is a handle on shared pixel data, and == asks whether two handles share the
    // same data. Equal looks in a newly made image would not pass.
    EXPECT_TRUE (ui::SpectrumProbe::haloImage (*view) == image) << "the same scale keeps the image";
}

TEST_F (SpectrumOverlayTest, aHoveredLimitShowsItsHandleHaloAndFadeDetail)
{
    showMusicAndKey();
    const auto plain = picture ("spectrum-overlay-plain");
    const auto handle = view->limitHandlePosition (SpectrumView::lowSide);
    testing::Mouse { *view }.move (handle);
    ASSERT_EQ (ui::SpectrumProbe::hoverSide (*view), SpectrumView::lowSide);
    const auto hovered = picture ("spectrum-overlay-hovered-limit");

    // The middle of pixel n is at n + 0.5, so half a point is taken off before rounding to find
    // the pixel under the handle's centre.
    const int hx = juce::roundToInt (handle.x - 0.5f), hy = juce::roundToInt (handle.y - 0.5f);
    EXPECT_EQ (hovered.getPixelAt (hx, hy), handleFill);
    EXPECT_EQ (plain.getPixelAt (hx, hy), handleFill);
    // The active handle's halo (24 px, text colour at 0x1a) brightens the ring around it.
    EXPECT_GT (testing::brightness (hovered, hx + 9, hy - 3), testing::brightness (plain, hx + 9, hy - 3) + 2.0f);
    // The fade detail: the diamond's dark centre.
    const auto diamond = view->fadeHandlePosition (SpectrumView::lowSide);
    EXPECT_EQ (hovered.getPixelAt (juce::roundToInt (diamond.x - 0.5f), juce::roundToInt (diamond.y - 0.5f)), handleFill);
}

TEST_F (SpectrumOverlayTest, aPinnedSideKeepsItsFadeDetailAndTheHoverReadoutFollowsThePointer)
{
    showMusicAndKey();
    set (ids::edgehi, 1.5f);
    set (ids::smoothhi, 70.0f);
    // A press and release without movement pins the side. The mouse then leaves the view, so what
    // the picture still shows comes from the pin and not from hovering.
    testing::Mouse { *view }.click (view->limitHandlePosition (SpectrumView::highSide));
    ASSERT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::highSide);
    view->mouseExit (testing::mouseAt (*view, {}));
    picture ("spectrum-overlay-pinned-fade", 2.0f);

    // The low side: its softness handle lies clear of the legend and the listen selector.
    set (ids::edgelo, 1.5f);
    set (ids::smoothlo, 70.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::lowSide;
    const auto pinned = picture ("spectrum-overlay-pinned-low-fade", 2.0f);
    // The picture is taken at scale 2, so the handle's position in view points is doubled to find
    // its pixel.
    const auto soft = view->softnessHandlePosition (SpectrumView::lowSide) * 2.0f;
    EXPECT_EQ (pinned.getPixelAt ((int) soft.x, (int) soft.y), handleFill);

    // A hard edge: no softness handle, the detail says so.
    set (ids::edgehi, 0.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::highSide;
    picture ("spectrum-overlay-pinned-hard-edge");

    // The pin is taken away first, and the pointer is put between the limits, so that no side is
    // active and the readout of the frequency under the pointer appears.
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::noSide;
    testing::Mouse { *view }.move ({ view->frequencyToX (2000.0f), 200.0f });
    ASSERT_EQ (ui::SpectrumProbe::hoverSide (*view), SpectrumView::noSide);
    const auto readout = picture ("spectrum-overlay-hover-readout");
    // The readout's line at the pointer is lighter toward the bottom of the plot.
    const int x = juce::roundToInt (view->frequencyToX (2000.0f) - 0.5f);
    EXPECT_GT (testing::brightness (readout, x, 340), testing::brightness (readout, x, 30));
}

TEST_F (SpectrumOverlayTest, theFadeBubbleOpensAwayFromTheNearEdge)
{
    // The card's fill (ff0b0d18 at 0.9 over the dark, empty picture) on the bubble's middle row.
    const auto cardAt = [] (const juce::Image& image, float x)
    {
        return testing::colourDistance (image.getPixelAt (juce::roundToInt (x), 14 + 102 + 27), juce::Colour (0xff0b0d18u)) <= 8;
    };
    // 19000 Hz is only about 12 points from the right edge, which leaves no room for a bubble on
    // that side. The case below mirrors it with 25 Hz, 36 points from the left.
    set (ids::focushi, 19000.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::highSide;
    auto image = picture ("spectrum-overlay-bubble-high-edge");
    const float high = view->frequencyToX (19000.0f);
    EXPECT_TRUE (cardAt (image, high - 40.0f)) << "left of the high limit";
    EXPECT_FALSE (cardAt (image, high + 20.0f));

    set (ids::focuslo, 25.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::lowSide;
    image = picture ("spectrum-overlay-bubble-low-edge");
    const float low = view->frequencyToX (25.0f);
    EXPECT_TRUE (cardAt (image, low + 40.0f)) << "right of the low limit";
}

TEST_F (SpectrumOverlayTest, theBubbleOfTheLimitInHandLiesAboveTheGuidanceCard)
{
    // A fresh instance in a host with a plug-in sidechain: "No key yet" in the middle.
    const auto daw = ui::buildHostProfile (12);
    ui::SpectrumProbe::hostProfile (*view) = &daw;
    settle();
    // Asserted because the rest of the test needs a card in the middle. With another title the
    // measurements below would describe something else.
    ASSERT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, "No key yet");
    const auto r = ui::SpectrumProbe::guidanceTextBounds (*view);
    // The card is larger than its text: 24 points at the left and right, 18 at the top and bottom.
    const juce::Rectangle<float> card { r.getX() - 24.0f, r.getY() - 18.0f, r.getWidth() + 48.0f, r.getHeight() + 36.0f };

    for (const auto side : { SpectrumView::lowSide, SpectrumView::highSide })
    {
        SCOPED_TRACE (side);
        // Hovered, then dragged (pressed and held) without moving.
        for (const bool dragged : { false, true })
        {
            const auto handle = view->limitHandlePosition (side);
            testing::Mouse { *view }.move (handle);
            // Pressed where the pointer already is and held while the picture is taken, so the
            // limit counts as dragged though its value has not changed.
            if (dragged)
                view->mouseDown (testing::mouseAt (*view, handle, testing::leftButton(), handle));
            const auto image = picture (juce::String ("spectrum-overlay-bubble-over-card-") + (side == SpectrumView::lowSide ? "low" : "high")
                                        + (dragged ? "-dragged" : ""));
            if (dragged)
            {
                view->mouseUp (testing::mouseAt (*view, handle, {}, handle));
                // Without this the pinned side would still show its bubble in the next round, when
                // the other limit is hovered.
                ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::noSide; // the press without movement pinned it
            }

            // The bubble's title lies on the card, clear of the card's own title and text.
            const auto b = view->fadeBubble (side).bounds;
            const juce::Rectangle<float> title { b.getX() + 15.0f, b.getY() + 9.0f,
                                                 ui::makeFont (13.925781f, ui::medium).getStringWidthFloat (view->fadeBubble (side).title), 18.0f };
            const float cardTitleWidth = ui::makeFont (23.007813f, ui::light).getStringWidthFloat (ui::SpectrumProbe::shownGuidance (*view).title);
            // The three asserts secure the meaning of the brightness check: the bubble's title
            // must lie over the card, but away from the card's own bright text, which would
            // otherwise be measured in its place.
            ASSERT_TRUE (card.contains (title));
            ASSERT_FALSE (title.intersects (juce::Rectangle<float> (r.getCentreX() - cardTitleWidth / 2.0f, r.getY(), cardTitleWidth, 30.0f)));
            ASSERT_LT (title.getBottom(), r.getY() + 34.0f) << "above the card's text";
            // Drawn over the card it reads in its own light grey; under it, it would be lost.
            EXPECT_GT (brightest (image, title), 120.0f);
        }
    }
}

TEST_F (SpectrumOverlayTest, theListenCaptionsReadOverTheBrightestMusic)
{
    // The brightest music under the listen selector in the end-to-end pictures: the lit top of
    // the music behind "Key".
    const juce::Colour brightestMusic { 0xffeebcf4u };
    auto& selector = ui::SpectrumProbe::listenSelector (*view);
    // With choice 0 taken, segments 1 and 2 show their captions in the dim colour, the hardest
    // case to read.
    ASSERT_EQ (selector.getSelected(), 0);
    juce::Image image (juce::Image::RGB, selector.getWidth(), selector.getHeight(), true);
    {
        juce::Graphics g (image);
        // The bright colour fills the whole area first, so the selector's translucent backing is
        // blended over it as it would be over the music.
        g.fillAll (brightestMusic);
        selector.paintEntireComponent (g, false);
    }
    testing::writeTestPicture (image, "spectrum-listen-over-bright-music");

    // The backing beside each dim caption (the choices not taken, and "LISTEN"), where no glyph is.
    const float y = (float) selector.getHeight() / 2.0f;
    for (const auto& [what, x] : { std::pair { "Listen", 8.0f }, std::pair { "Change", selector.getSegmentBounds (1).getX() + 5.0f },
                                  std::pair { "Key", selector.getSegmentBounds (2).getX() + 5.0f } })
    {
        const auto backing = image.getPixelAt ((int) x, (int) y);
        const double c = contrastRatio (ui::Palette::textDim, backing);
        EXPECT_GE (c, 3.0) << what << " on " << backing.toDisplayString (false);
        // The upper bound keeps the backing from becoming more opaque than the captions need and
        // hiding the music behind it.
        EXPECT_LT (c, 3.2) << what << ": the backing is no denser than that needs";
    }
}

TEST_F (SpectrumOverlayTest, overlaysOutsideAPartialRepaintAreSkipped)
{
    showMusicAndKey();
    picture ("spectrum-overlay-before-partial");
    // Copied, since the next paint that draws the handles overwrites the stored bounds.
    const auto before = ui::SpectrumProbe::valueLabelBounds (*view)[0];

    // Moves the low handle, but the stored label bounds follow only when the handles are painted.
    // This makes the bounds a witness: unchanged means skipped, changed means drawn.
    set (ids::focuslo, 400.0f);
    {
        juce::Image image (juce::Image::RGB, 1120, 376, true);
        juce::Graphics g (image);
        g.reduceClipRegion (600, 30, 40, 40); // far from both handles and labels
        view->paint (g);
    }
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0], before) << "the handles were not drawn";

    {
        juce::Image image (juce::Image::RGB, 1120, 376, true);
        juce::Graphics g (image);
        // The clip is where the label was last drawn, not where the limit is now. Touching that
        // old place must be enough for the handles to be drawn, and the bounds then move to the
        // new position.
        g.reduceClipRegion (ui::SpectrumProbe::valueLabelBounds (*view)[0].expanded (3.0f).toNearestInt());
        view->paint (g);
    }
    EXPECT_EQ (ui::SpectrumProbe::valueLabelBounds (*view)[0].getX(), view->limitHandlePosition (SpectrumView::lowSide).x + 12.0f) << "the clip touched the label";
}

TEST_F (SpectrumOverlayTest, picturesOfEachGuidanceCardAndTheStatusLine)
{
    // Kept for the whole test because the views below hold pointers into this array.
    std::array<ui::HostProfile, 13> profiles;
    for (int i = 0; i < 13; ++i)
        profiles[(size_t) i] = ui::buildHostProfile (i);

    // One row is a full state of host, link, key and monitoring that leads to a card or a status
    // line. The name becomes part of the picture's file name.
    struct Shot
    {
        const char* name;
        int profile, link;
        bool send, mirrors, connected;
        int receivers;
        float listen, bypass;
    };
    const Shot shots[] {
        { "no-key-yet", 12, 0, false, false, false, 0, 0, 0 },
        { "waiting-for-key", 0, 0, false, false, true, 0, 0, 0 },
        { "key-is-the-track", 4, 0, false, true, true, 0, 0, 0 },
        { "which-track", 8, 0, false, false, false, 0, 0, 0 },
        { "waiting-for-link", 12, 2, false, false, false, 0, 1, 0 },
        { "waiting-for-dialogue", 8, 1, false, false, false, 0, 0, 0 },
        { "now-the-music", 11, 1, true, false, false, 0, 0, 0 },
        { "sending-two-receivers", 12, 1, true, false, false, 2, 0, 0 },
        { "bypassed-hearing-the-key", 12, 0, false, false, true, 0, 2, 1 },
    };
    for (const auto& s : shots)
    {
        SCOPED_TRACE (s.name);
        // A fresh view for each row, so no card or fade from the row before is left. The processor
        // stays the same, which is why each row sets every one of these values, also those that
        // are zero.
        view = std::make_unique<ui::SpectrumView> (*processor);
        ui::SpectrumProbe::hostProfile (*view) = &profiles[(size_t) s.profile];
        view->setSize (1120, 376);
        set (ids::link, (float) s.link);
        set (ids::linkrole, s.send ? 1.0f : 0.0f);
        set (ids::listen, s.listen);
        set (ids::bypass, s.bypass);
        processor->keyMirrorsInput = s.mirrors;
        processor->engine.display.keyConnected = s.connected;
        processor->receiversFed = s.receivers;
        settle();
        const auto image = picture (juce::String ("spectrum-guidance-") + s.name);

        // Not every state has a card. Without a title there is nothing to measure, and only the
        // status line is checked.
        if (ui::SpectrumProbe::shownGuidance (*view).title.isNotEmpty())
        {
            // The card's fill (ff0b0d18 at 0.9 over the dark picture) just inside its left edge.
            const auto r = ui::SpectrumProbe::guidanceTextBounds (*view);
            // 12 points left of the text is the middle of the card's 24 point margin, so no letter
            // can be hit.
            const auto p = image.getPixelAt (juce::roundToInt (r.getX() - 12.0f), juce::roundToInt (r.getCentreY()));
            EXPECT_LE (testing::colourDistance (p, juce::Colour (0xff0b0d18u)), 8);
        }

        // The status line: its pill beside the listen selector, the dot in its colour, the text.
        const auto [text, dot] = view->statusLineText();
        if (text.isEmpty())
            continue;
        const auto pill = view->statusLinePill (text);
        EXPECT_LE (pill.getRight(), (float) ui::SpectrumProbe::listenSelector (*view).getX() - 10.0f);
        EXPECT_EQ (pill.getCentreY(), (float) ui::SpectrumProbe::listenSelector (*view).getBounds().getCentreY());
        const auto dotCore = image.getPixelAt ((int) (pill.getX() + 16.0f), (int) pill.getCentreY());
        EXPECT_LE (testing::colourDistance (dotCore, dot), 3) << dotCore.toDisplayString (false);
        const auto fill = image.getPixelAt ((int) (pill.getRight() - 7.0f), (int) pill.getCentreY());
        EXPECT_LE (testing::colourDistance (fill, juce::Colour (0xff0b0d18u)), 8) << fill.toDisplayString (false);
        // The area starts to the right of the dot and stops 12 points before the pill's end, so
        // the brightness can only come from the text.
        EXPECT_GT (brightest (image, { pill.getX() + 28.0f, pill.getY(), pill.getWidth() - 40.0f, 30.0f }), 200.0f);
    }
    // These two live in the processor, not in the view, and would otherwise carry over from the
    // last row into the legend's pictures.
    set (ids::bypass, 0.0f);
    set (ids::listen, 0.0f);

    // The legend: the deepest cut, then "Music", "Key and Link" (a Link sender is heard) and
    // "Room", each after its swatch, in a row that starts at the legend's left.
    view = std::make_unique<ui::SpectrumView> (*processor);
    view->setSize (1120, 376);
    set (ids::link, 1.0f);
    set (ids::linkrole, 0.0f);
    processor->sendersHeard = 1;
    settle();
    const juce::Rectangle<float> number { 31.0f, 34.0f, 120.0f, 40.0f };
    // The brightest pixel is taken as the colour of the text, because the edges of the letters are
    // blended with the dark ground and come out darker. An area with nothing in it gives
    // transparent black.
    const auto brightestColour = [] (const juce::Image& image, juce::Rectangle<float> area)
    {
        juce::Colour best;
        for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };
    auto image = picture ("spectrum-overlay-legend-link-no-cut");
    EXPECT_LE (testing::colourDistance (brightestColour (image, number), ui::Palette::textMuted), 12) << "0.0, muted";

    showMusicAndKey (6.0f);
    image = picture ("spectrum-overlay-legend-link-6db", 2.0f);
    // No band lies exactly at 2 kHz. The nearest, at about 2032 Hz, is 0.023 octaves off and gets
    // 6 * 0.977 = 5.86 dB, which the tolerance allows for.
    EXPECT_NEAR (ui::SpectrumProbe::shownDeepestCutDb (*view), 6.0f, 0.2f);
    EXPECT_LE (testing::colourDistance (brightestColour (image, number * 2.0f), ui::Palette::text), 12) << "the cut, bright";

    const auto rowFont = ui::makeFont (13.3203125f, ui::regular);
    // Width of an entry after its swatch: the text as measured in the row's font, 2 points more,
    // and a gap of 16 before the next swatch. The positions below add these up from the left.
    const auto entry = [&rowFont] (const char* text) { return rowFont.getStringWidthFloat (text) + 2.0f + 16.0f; };
    const float row = 20.0f + 68.0f + 7.0f; // the row's middle
    const float key = 32.0f + 18.0f + entry ("Music");
    const float room = key + 20.0f + entry ("Key and Link");
    // Subtracting 18 removes the 2 and 16 points that entry adds, so only the text itself is
    // searched. The area is doubled for the picture at scale 2.
    EXPECT_GT (brightest (image, juce::Rectangle<float> (key + 20.0f, row - 7.0f, entry ("Key and Link") - 18.0f, 14.0f) * 2.0f), 120.0f);
    const auto pale = ui::fromOklch (ui::bandColours (640.0f).pale);
    EXPECT_LE (testing::colourDistance (image.getPixelAt ((int) (2.0f * (room + 5.0f)), (int) (2.0f * (row + 2.5f))), pale), 3)
        << "the room swatch's pale bar, after the whole of Key and Link";
    // Where the room swatch would be if the label were only "Key". Finding no pale bar there shows
    // that the row made room for the longer label.
    const float roomAfterKeyAlone = key + 20.0f + entry ("Key");
    EXPECT_GT (testing::colourDistance (image.getPixelAt ((int) (2.0f * (roomAfterKeyAlone + 5.0f)), (int) (2.0f * (row + 2.5f))), pale), 20);
}
} // namespace
} // namespace velmor
