// Icon buttons: the icon box, stroke widths and the hover disc, at scale 1 and 2.
#include "ui/IconButton.h"

#include "tests/ui/WidgetTestSupport.h"

namespace velmor::ui
{
namespace
{
// Checks an icon button from its numbers down to its pixels. The first tests read the square, icon
// box and stroke width of a laid-out button, the next ones build icon paths straight from an id
// and a box, and the last two render buttons and sample the pictures. The pixel positions sampled
// at the end rest on the geometry checked at the start, so a change to the box or the chevron
// formula has to be carried through both.
struct IconButtonTest : ::testing::Test
{
    // Built before a test's body runs and destroyed after it, so the components made in the body
    // live wholly within JUCE's GUI lifetime.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (IconButtonTest, iconBoxAndStrokeFollowTheIcon)
{
    struct Case { int id; float box; float inset; float stroke; };
    const Case cases[] {
        { 2, 11.96f, 7.02f, 1.35f }, { 3, 11.96f, 7.02f, 1.35f }, { 10, 11.96f, 7.02f, 1.35f },
        { 0, 13.52f, 6.24f, 1.45f }, { 1, 13.52f, 6.24f, 1.45f }, { 7, 13.52f, 6.24f, 1.45f },
        { 8, 13.52f, 6.24f, 1.45f }, { 9, 13.52f, 6.24f, 1.9f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        IconButton button (c.id, "Icon");
        button.setBounds (0, 0, 26, 26);
        EXPECT_EQ (button.getSquare(), juce::Rectangle<float> (0.0f, 0.0f, 26.0f, 26.0f));
        const auto box = button.getIconBox();
        EXPECT_NEAR (box.getWidth(), c.box, 1e-4f);
        EXPECT_NEAR (box.getHeight(), c.box, 1e-4f);
        EXPECT_NEAR (box.getX(), c.inset, 1e-4f);
        EXPECT_NEAR (box.getY(), c.inset, 1e-4f);
        EXPECT_FLOAT_EQ (button.getStrokeWidth(), c.stroke);
    }
}

// In 40 x 26 the side is 26, and the 14 px left over are split evenly, so the square starts at x =
// 7.
TEST_F (IconButtonTest, squareIsTheSmallerSideCentred)
{
    IconButton button (2, "Back");
    button.setBounds (0, 0, 40, 26);
    EXPECT_EQ (button.getSquare(), juce::Rectangle<float> (7.0f, 0.0f, 26.0f, 26.0f));
}

TEST_F (IconButtonTest, pathIconsFillTheirGridCentredInTheBox)
{
    // Undo's grid spans x 2.5..13 and y 4.5..14.5 of 16: scaled by 20 / 16 into a 20 x 20 box
    // at (10, 30) (grid origin (10, 30)).
    const auto path = IconButton::iconPath (0, { 10.0f, 30.0f, 20.0f, 20.0f });
    // With the 1.25 scale the expected left edge is 13.125, the top 35.625 and the bottom 48.125.
    const auto b = path.getBounds();
    EXPECT_NEAR (b.getX(), 10.0f + 2.5f * 1.25f, 0.05f);
    EXPECT_NEAR (b.getY(), 30.0f + 4.5f * 1.25f, 0.05f);
    EXPECT_NEAR (b.getBottom(), 30.0f + 14.5f * 1.25f, 0.05f);

    // A wide box centres the square grid horizontally.
    const auto wide = parseIconPath ("M0 0L16 16", { 0.0f, 0.0f, 40.0f, 16.0f });
    // The 16 unit grid fits the height at scale 1, leaving 40 - 16 = 24 px of width, 12 on each
    // side.
    EXPECT_EQ (wide.getBounds(), juce::Rectangle<float> (12.0f, 0.0f, 16.0f, 16.0f));
}

TEST_F (IconButtonTest, chevronsFollowTheirFormulas)
{
    // c = 10, centre (50, 50)
    const auto left = IconButton::iconPath (2, { 40.0f, 40.0f, 20.0f, 20.0f }).getBounds();
    // The offsets are fractions of c, half the box side: the tip lies 0.22 c left of the centre,
    // the open ends 0.2 c right of it and 0.44 c above and below. The right chevron mirrors this,
    // which puts its tip at 52.2.
    EXPECT_NEAR (left.getX(), 50.0f - 2.2f, 1e-4f);
    EXPECT_NEAR (left.getRight(), 52.0f, 1e-4f);
    EXPECT_NEAR (left.getY(), 45.6f, 1e-4f);
    EXPECT_NEAR (left.getBottom(), 54.4f, 1e-4f);
    const auto right = IconButton::iconPath (3, { 40.0f, 40.0f, 20.0f, 20.0f }).getBounds();
    EXPECT_NEAR (right.getRight(), 52.2f, 1e-4f);
}

// The ids tried lie below, between and above those in use; each must give an empty path rather
// than fall back to some other icon.
TEST_F (IconButtonTest, unknownIdDrawsNothing)
{
    for (const int id : { -1, 4, 5, 6, 11 })
        EXPECT_TRUE (IconButton::iconPath (id, { 0.0f, 0.0f, 20.0f, 20.0f }).isEmpty()) << id;
}

TEST_F (IconButtonTest, pictureOfEveryIcon)
{
    // Each icon's stroke lies inside its icon box: nothing of it outside the 26 px square.
    juce::Component row;
    const int ids[] { 0, 1, 2, 3, 7, 8, 9, 10 };
    // Declared after row, so the buttons are destroyed first and leave their parent while it still
    // exists.
    std::vector<std::unique_ptr<IconButton>> buttons;
    for (const int id : ids)
    {
        buttons.push_back (std::make_unique<IconButton> (id, "Icon"));
        row.addAndMakeVisible (*buttons.back());
        // The button is already in the vector here, hence the - 1: the first one sits at x = 0,
        // the second at 26.
        buttons.back()->setBounds (26 * ((int) buttons.size() - 1), 0, 26, 26);
    }
    row.setBounds (0, 0, 26 * (int) buttons.size(), 26);
    const auto picture = testing::takePicture (row, "icons_all_x2", 2.0f);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // getIconBox is relative to its own button, so it is moved along by the button's column.
        // The extra pixel on each side leaves room for the stroke's width and its soft edge.
        const auto box = buttons[i]->getIconBox().expanded (1.0f) + juce::Point<float> (26.0f * (float) i, 0.0f);
        int lit = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 52 * (int) i; x < 52 * ((int) i + 1); ++x)
                if (picture.getPixelAt (x, y) != Palette::background)
                {
                    ++lit;
                    // The box is doubled to match the picture's scale, and the pixel is tested at
                    // its centre.
                    EXPECT_TRUE ((box * 2.0f).contains ((float) x + 0.5f, (float) y + 0.5f)) << ids[i] << " at " << x << ", " << y;
                }
        // Without this an icon that drew nothing would pass, since the check above runs just for
        // lit pixels.
        EXPECT_GT (lit, 10) << ids[i];
    }
}

TEST_F (IconButtonTest, picturesOfItsStates)
{
    // The hover disc spans the square less 1 px: at (3, 13) it is the only thing drawn (the
    // icon box starts at 7). Icon stroke pixels: the chevron's middle point (bx - 0.22 c, by).
    const auto bg = Palette::background;
    // disc is the alpha of the white hover disc, 0 for none. The disabled row asks for the hover
    // state and still expects no disc.
    struct Case { const char* name; juce::Button::ButtonState state; bool enabled; bool on; float disc; juce::Colour icon; };
    const Case cases[] {
        { "icon_normal", juce::Button::buttonNormal, true, false, 0.0f, Palette::textMuted },
        { "icon_hover", juce::Button::buttonOver, true, false, 0.06f, Palette::text },
        { "icon_down", juce::Button::buttonDown, true, false, 0.09f, Palette::text },
        { "icon_on", juce::Button::buttonNormal, true, true, 0.0f, Palette::text },
        { "icon_disabled_hover", juce::Button::buttonOver, false, false, 0.0f, Palette::lineStrong },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IconButton button (2, "Back");
        button.setBounds (0, 0, 26, 26);
        button.setEnabled (c.enabled);
        button.isOn = c.on;
        // Set last because a change of enablement makes a juce::Button work out its state afresh,
        // which would undo the forced one.
        button.setState (c.state);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto picture = testing::takePicture (button, juce::String (c.name) + "_x" + juce::String ((int) scale), scale);
            const auto disc = c.disc > 0.0f ? testing::over (bg, juce::Colours::white.withAlpha (c.disc)) : bg;
            EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) (3 * scale), (int) (13 * scale)), disc), 1);
            // The chevron's tip: c = 5.98, (13 - 1.3156, 13); thin strokes blend, so the
            // brightest pixel near the tip carries the icon colour.
            juce::Colour brightest = bg;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                {
                    // At scale 2 the search is centred on pixel (23, 26), from 23.37 and 26 cut to
                    // whole numbers.
                    const auto px = picture.getPixelAt ((int) ((13.0f - 1.3156f) * scale) + dx, (int) (13.0f * scale) + dy);
                    if (px.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                        brightest = px;
                }
            // At scale 1 the thin stroke is too blended for a colour check, so there just the disc
            // is compared.
            if (scale == 2.0f)
            {
                EXPECT_LE (testing::colourDistance (brightest, testing::over (disc, c.icon)), 40);
            }
        }
    }
}
} // namespace
} // namespace velmor::ui
