// The guide: its second step in the host's words (a host with a plug-in sidechain and one that
// only links), the text layout and the drawing functions' moves down the column, opening from
// the header, replacing an open guide, closing on any press, and its picture.
#include "tests/ui/HeaderTestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

#include "ui/HelpOverlay.h"
#include "ui/Typefaces.h"

namespace velmor::testing
{
namespace
{
class HelpOverlayTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (HelpOverlayTest, keyStepSpeaksTheHostsRoutingWords)
{
    // Reaper routes a sidechain to plug-ins.
    EXPECT_EQ (ui::keyStepText (ui::buildHostProfile (4)),
               "The voice, the kick or the lead. Send the track Velmor should make room for to this track's "
               "channels 3/4: Velmor hears them as its sidechain.");
    // Premiere Pro cannot: the dialogue wording and the Link set-up.
    EXPECT_EQ (ui::keyStepText (ui::buildHostProfile (8)),
               juce::String (juce::CharPointer_UTF8 (
                   "The dialogue or the voice-over. Premiere Pro can't send a sidechain to plug-ins, so Velmors link up "
                   "instead: put Velmor on the dialogue track too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d "
                   "in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.")));
    // GarageBand links too, but stays a music host.
    EXPECT_TRUE (ui::keyStepText (ui::buildHostProfile (11)).startsWith ("The voice, the kick or the lead. GarageBand can't"));
    // An unrecognised host, and the standalone program: the generic routing text.
    EXPECT_EQ (ui::keyStepText (ui::buildHostProfile (12)), "The voice, the kick or the lead. " + ui::buildHostProfile (12).routeHint);
}

TEST_F (HelpOverlayTest, helpTextLayoutIsTightenedToItsLines)
{
    const auto font = ui::makeFont (14.53125f, ui::regular);
    const auto empty = ui::layoutHelpText ({}, font, ui::Palette::textMuted, 384.0f);
    EXPECT_EQ (empty.getWidth(), 0.0f);
    EXPECT_EQ (empty.getHeight(), 0.0f);

    const juce::String sentence = "Hover anything to see what it does.";
    const auto one = ui::layoutHelpText (sentence, font, ui::Palette::textMuted, 384.0f);
    EXPECT_EQ (one.getNumLines(), 1);
    EXPECT_NEAR (one.getWidth(), font.getStringWidthFloat (sentence), 1.0f);
    EXPECT_NEAR (one.getHeight(), font.getHeight(), 1.0f);

    const auto wrapped = ui::layoutHelpText (juce::String::repeatedString (sentence + " ", 6), font,
                                             ui::Palette::textMuted, 200.0f);
    EXPECT_GT (wrapped.getNumLines(), 3);
    EXPECT_LE (wrapped.getWidth(), 200.0f);
    float leftmost = 1.0e9f;
    for (int i = 0; i < wrapped.getNumLines(); ++i)
        leftmost = juce::jmin (leftmost, wrapped.getLine (i).getLineBounds().getX());
    EXPECT_FLOAT_EQ (leftmost, 0.0f);
    EXPECT_NEAR (wrapped.getHeight(), wrapped.getLine (wrapped.getNumLines() - 1).getLineBounds().getBottom(), 0.01f);
}

TEST_F (HelpOverlayTest, headingAndItemMoveTheColumnDownPastWhatTheyDrew)
{
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);

    juce::Rectangle<float> area (10.0f, 20.0f, 384.0f, 160.0f);
    ui::drawHelpHeading (g, area, "Get started");
    EXPECT_EQ (area, juce::Rectangle<float> (10.0f, 50.0f, 384.0f, 130.0f)); // 22 and a gap of 8

    const juce::String text = "The most it may turn any part of the music down.";
    juce::AttributedString s;
    s.append ("Max cut   ", ui::makeFont (14.53125f, ui::medium), ui::Palette::text);
    s.append (text, ui::makeFont (14.53125f, ui::regular), ui::Palette::textMuted);
    juce::TextLayout expected;
    expected.createLayout (s, 384.0f - 22.0f, 10000000.0f);
    expected.recalculateSize();
    ui::drawHelpItem (g, area, "Max cut", text, ui::Palette::accent);
    EXPECT_NEAR (area.getY(), 50.0f + expected.getHeight() + 12.0f, 0.01f);
    // The dot: 7 px across, centred 4 px in from the left and 9 px down.
    EXPECT_EQ (image.getPixelAt (14, 59), ui::Palette::accent);

    // A column that runs out stops at its bottom.
    juce::Rectangle<float> small (0.0f, 0.0f, 384.0f, 10.0f);
    ui::drawHelpHeading (g, small, "Handy");
    EXPECT_EQ (small.getY(), 10.0f);
    EXPECT_EQ (small.getHeight(), 0.0f);
}

TEST_F (HelpOverlayTest, anyPressAsksToClose)
{
    int closes = 0;
    ui::HelpOverlay overlay ([&] { ++closes; });
    overlay.setBounds (0, 0, 1120, 720);
    for (const auto& p : { juce::Point<float> (5.0f, 5.0f), juce::Point<float> (560.0f, 360.0f) })
        overlay.mouseDown (mouseAt (overlay, p));
    EXPECT_EQ (closes, 2);
}

//==============================================================================
// In the window

int guidesIn (juce::Component& content)
{
    int n = 0;
    for (auto* child : content.getChildren())
        n += dynamic_cast<ui::HelpOverlay*> (child) != nullptr ? 1 : 0;
    return n;
}

TEST_F (HeaderTest, theGuideOpensFromTheHeaderReplacesItselfAndClosesOnAPress)
{
    openEditor();
    auto& c = editor->getContent();
    editorHeader().guideButton.onClick();
    ASSERT_EQ (guidesIn (c), 1);
    auto* first = c.getChildComponent (c.getNumChildComponents() - 1);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 1120, 720));

    juce::Component::SafePointer<juce::Component> old (first);
    editorHeader().guideButton.onClick();
    EXPECT_EQ (old.getComponent(), nullptr); // the open guide was replaced by a fresh one
    ASSERT_EQ (guidesIn (c), 1);

    auto* guide = c.getChildComponent (c.getNumChildComponents() - 1);
    guide->mouseDown (mouseAt (*guide, { 600.0f, 400.0f }));
    EXPECT_EQ (guidesIn (c), 1); // closed only once the press has been handled
    runMessages();
    EXPECT_EQ (guidesIn (c), 0);
}

TEST_F (HeaderTest, pictureOfTheGuide)
{
    openEditor();
    auto& c = editor->getContent();
    const auto without = takePicture (c, "guide-under");
    editorHeader().guideButton.onClick();
    const auto picture = takePicture (c, "guide");

    // The scrim: ARGB d6020308 over what lies under it, outside the card (110, 80, 900, 560).
    for (const auto& p : { juce::Point<int> (50, 50), juce::Point<int> (1050, 700), juce::Point<int> (109, 300) })
        EXPECT_LE (colourDistance (picture.getPixelAt (p.x, p.y),
                                   over (without.getPixelAt (p.x, p.y), juce::Colour (0xd6020308u))), 2);
    // The card's fill, below the columns and left of the footer.
    EXPECT_LE (colourDistance (picture.getPixelAt (300, 628), juce::Colour (0xff0b0d18u)), 3);
}
} // namespace
} // namespace velmor::testing
