// The look and feel: its colour ids, fonts, popup item and section-header sizes (also as the
// framework measures them), menu widths, and the drawing of menus, buttons, text editors and
// the corner resizer at fixed non-text pixels.
#include "ui/VelmorLookAndFeel.h"

#include "tests/ui/TestPictures.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::ui
{
namespace
{

// Holds the look and feel under test and works out expected sizes from its own copy of the font
// heights, so a changed height in the look and feel shows up as a failure. The framework member
// comes first: JUCE has to be running before the look and feel and the fonts are made, and until
// they are gone.
class VelmorLookAndFeelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    VelmorLookAndFeel laf;
    const juce::PopupMenu::Options options;

    juce::Font itemFont() const { return makeFont (15.742188f, FontFace::regular); }
    juce::Font secondaryFont() const { return makeFont (13.925781f, FontFace::regular); }
    juce::Font headerFont() const { return makeFont (12.714844f, FontFace::medium); }

    // Gives width and height as a pair, so that one comparison covers both. A standard height of 0
    // asks for the natural height.
    std::pair<int, int> itemSize (const juce::String& text, bool separator = false, int standardHeight = 0)
    {
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSizeWithOptions (text, separator, standardHeight, w, h, options);
        return { w, h };
    }

    std::pair<int, int> headerSize (const juce::String& text)
    {
        int w = 0, h = 0;
        laf.getIdealPopupMenuSectionHeaderSizeWithOptions (text, 0, w, h, options);
        return { w, h };
    }
};

// A fully covered pixel of a flat fill holds the fill colour premultiplied, exactly.
juce::uint32 storedPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Reads the stored value directly, since getPixelAt undoes the premultiplying and loses
    // accuracy: at alpha 31 one stored step is about 255 / 31 = 8 levels of colour. The cast fits
    // ARGB images only.
    return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
}

juce::uint32 premultiplied (juce::Colour c) { return c.getPixelARGB().getNativeARGB(); }

// The most opaque pixel in an area: for text, a pixel the glyphs cover fully.
juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts as transparent black, so an area with nothing drawn in it returns alpha 0. Among
    // equally opaque pixels the first one stays.
    juce::Colour best;
    // Cuts the area to the image, so a caller may name a larger one.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

// An anti-aliased pixel: its colour without alpha, within what premultiplying lets through.
void expectHue (juce::Colour actual, juce::Colour expected)
{
    // The fainter the pixel, the coarser its colour: alpha 255 allows 1 + 1 = 2 levels, alpha 101
    // allows 1 + 2 = 3. Alpha 0 is lifted to 1 to avoid dividing by zero, but then 256 levels pass
    // and any colour matches, so check the alpha before relying on this.
    const int tolerance = 1 + 255 / std::max (1, static_cast<int> (actual.getAlpha()));
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
}

TEST_F (VelmorLookAndFeelTest, colourIdsAreThePalette)
{
    // Values are alpha, red, green, blue. The popup background has alpha fe and not ff, so JUCE
    // does not regard that colour as opaque.
    const std::pair<int, juce::uint32> table[] = {
        { juce::PopupMenu::backgroundColourId, 0xfe0e0f19u },
        { juce::PopupMenu::textColourId, 0xfff3f5f9u },
        { juce::PopupMenu::headerTextColourId, 0xff5d6576u },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1fb4b3dau },
        { juce::PopupMenu::highlightedTextColourId, 0xfff3f5f9u },
        { juce::TextEditor::backgroundColourId, 0xff05060du },
        { juce::TextEditor::textColourId, 0xfff3f5f9u },
        { juce::TextEditor::highlightColourId, 0x4cb4b3dau },
        { juce::TextEditor::highlightedTextColourId, 0xfff3f5f9u },
        { juce::TextEditor::outlineColourId, 0xff222330u },
        { juce::TextEditor::focusedOutlineColourId, 0xb2b4b3dau },
        { juce::CaretComponent::caretColourId, 0xffb4b3dau },
        { juce::TextButton::buttonColourId, 0xff0e0f1bu },
        { juce::TextButton::buttonOnColourId, 0xff191a29u },
        { juce::TextButton::textColourOffId, 0xfff3f5f9u },
        { juce::TextButton::textColourOnId, 0xfff3f5f9u },
        { juce::Label::textColourId, 0xfff3f5f9u },
        { juce::ScrollBar::thumbColourId, 0xff191a29u },
        { juce::ResizableWindow::backgroundColourId, 0xff04060au },
    };
    for (const auto& [id, argb] : table)
        EXPECT_EQ (laf.findColour (id).getARGB(), argb) << "colour id " << juce::String::toHexString (id);
}

TEST_F (VelmorLookAndFeelTest, fontsComeFromTheSharedTypefaces)
{
    juce::TextButton button;
    juce::Label label;
    EXPECT_EQ (laf.getPopupMenuFont(), itemFont());
    EXPECT_EQ (laf.getLabelFont (label), itemFont());
    EXPECT_EQ (laf.getTextButtonFont (button, 28), makeFont (15.742188f, FontFace::medium));
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 15.742188f);
}

TEST_F (VelmorLookAndFeelTest, popupItemSizes)
{
    // A separator has a fixed size, whatever text comes with it.
    EXPECT_EQ (itemSize ("", true), std::make_pair (40, 11));
    EXPECT_EQ (itemSize ("anything", true), std::make_pair (40, 11));

    for (const juce::String main : { "Init", "Vocal over guitars", "Kick ducks bass (wide)" })
    {
        // The text's width plus 52 for the room around it, rounded up so that the last glyph is
        // not cut off.
        const int plain = static_cast<int> (std::ceil (itemFont().getStringWidthFloat (main) + 52.0f));
        EXPECT_EQ (itemSize (main), std::make_pair (plain, 28)) << main;

        const juce::String secondary = "Factory";
        // A run of three spaces splits the text in two: the second part is measured in its own
        // smaller font, and a gap of 12 takes the place of the spaces.
        const int withSecondary = static_cast<int> (std::ceil (itemFont().getStringWidthFloat (main) + 12.0f
                                                               + secondaryFont().getStringWidthFloat (secondary) + 52.0f));
        EXPECT_EQ (itemSize (main + "   " + secondary), std::make_pair (withSecondary, 28)) << main;
    }
    // Only the first three spaces split; the rest belongs to the secondary text.
    const int split = static_cast<int> (std::ceil (itemFont().getStringWidthFloat ("A") + 12.0f
                                                   + secondaryFont().getStringWidthFloat ("B   C") + 52.0f));
    EXPECT_EQ (itemSize ("A   B   C").first, split);
}

TEST_F (VelmorLookAndFeelTest, sectionHeaderSizes)
{
    for (const juce::String text : { "", "User", "Factory sounds", "Recently used presets in this session" })
    {
        // Headers get 46 where items get 52, so an empty header is still 46 wide.
        const int width = static_cast<int> (std::ceil (headerFont().getStringWidthFloat (text) + 46.0f));
        EXPECT_EQ (headerSize (text), std::make_pair (width, 30)) << text;
    }
}

TEST_F (VelmorLookAndFeelTest, frameworkHeaderMeasurementGrowsIntoTheHeaderSize)
{
    // The framework measures a header as an item of standard height -1, then adds half the
    // height and a quarter of the width (integer arithmetic).
    int exact = 0;
    // The run of W's adds widths one glyph apart, so that more than one remainder by 5 turns up.
    const char* texts[] = { "", "A", "User", "Factory", "Factory sounds", "Sounds made here", "Long section header text",
                            "W", "WW", "WWW", "WWWW", "WWWWW", "WWWWWW", "WWWWWWW" };
    for (const juce::String text : texts)
    {
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSizeWithOptions (text, false, -1, w, h, options);
        // The item size must be small enough to grow into the header's: a height of 20 becomes 20
        // + 10 = 30, and for a header 46 wide a width of 37 becomes 37 + 9 = 46.
        const int grownWidth = w + w / 4, grownHeight = h + h / 2;
        const auto [width, height] = headerSize (text);
        EXPECT_EQ (grownHeight, height) << text;
        // Some widths cannot be hit. With w = 4q + r the result is 5q + r, r from 0 to 3, so
        // remainder 4 by 5 never comes out: 39 grows to 48 and 40 to 50, and 49 is skipped. Such a
        // header may be one pixel wider.
        EXPECT_TRUE (grownWidth == width || (width % 5 == 4 && grownWidth == width + 1))
            << text << ": " << grownWidth << " for " << width;
        exact += grownWidth == width ? 1 : 0;
    }
    // At least one text has to match exactly, so the allowance above cannot carry the whole test.
    EXPECT_GT (exact, 0);
}

TEST_F (VelmorLookAndFeelTest, menuWindowsInsideAParentBecomeNonOpaque)
{
    juce::Component parent, inside, onDesktop;
    parent.addAndMakeVisible (inside);
    inside.setOpaque (true);
    onDesktop.setOpaque (true);
    // An opaque component promises JUCE to cover its whole rectangle, so what lies behind it is
    // not painted. A menu inside a parent has to give that up for its corners to show the parent;
    // the one without a parent keeps its flag.
    laf.preparePopupMenuWindow (inside);
    laf.preparePopupMenuWindow (onDesktop);
    EXPECT_FALSE (inside.isOpaque());
    EXPECT_TRUE (onDesktop.isOpaque());
    EXPECT_EQ (laf.getPopupMenuBorderSizeWithOptions (options), 6);
}

juce::Image drawItem (VelmorLookAndFeel& laf, const juce::PopupMenu::Item& item, bool highlighted, int width = 240)
{
    // Cleared at the start, so any alpha found later was put there by the item.
    juce::Image image (juce::Image::ARGB, width, 28, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItemWithOptions (g, { 0, 0, width, 28 }, highlighted, item, juce::PopupMenu::Options());
    return image;
}

TEST_F (VelmorLookAndFeelTest, popupItemHighlightTickAndTextColours)
{
    juce::PopupMenu::Item item ("Item");
    item.setID (1);

    // The highlight: accent at alpha 31, over the whole row but for a pixel at top and bottom.
    const auto highlighted = drawItem (laf, item, true);
    EXPECT_EQ (storedPixel (highlighted, 20, 14), premultiplied (juce::Colour (0x1fb4b3dau)));
    // Row 0 stays clear because the highlight is one pixel short at the top.
    EXPECT_EQ (highlighted.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_EQ (drawItem (laf, item, false).getPixelAt (20, 14).getAlpha(), 0);

    // Disabled: never highlighted; a disabled ticked item ticks in textDim.
    item.setEnabled (false);
    item.setTicked (true);
    const auto disabled = drawItem (laf, item, true);
    // Probed at row 4, since the tick now takes up the middle of the row. Highlighting was asked
    // for, and the disabled item must refuse it.
    EXPECT_EQ (disabled.getPixelAt (20, 4).getAlpha(), 0);
    // The tick's long stroke passes through (x + 15 + 1.5, cy - 0.1).
    const auto tick = disabled.getPixelAt (16, 13);
    // With x = 0 and cy = 14 that point is (16.5, 13.9), inside this pixel. The alpha is checked
    // first because the hue says little on a faint pixel.
    EXPECT_GT (tick.getAlpha(), 100);
    expectHue (tick, Palette::textDim);

    // Text colour: the most opaque text pixel carries the text colour.
    auto strongestText = [] (const juce::Image& image) { return strongestPixel (image, { 30, 0, 70, 28 }); };
    // The searched area starts at x = 30, to the right of the tick, so the tick cannot be taken
    // for text.
    const auto disabledText = strongestText (disabled);
    EXPECT_GT (disabledText.getAlpha(), 200);
    EXPECT_NEAR (disabledText.getRed(), 0x69, 2);
    EXPECT_NEAR (disabledText.getGreen(), 0x6d, 2);
    EXPECT_NEAR (disabledText.getBlue(), 0x77, 2);

    item.setEnabled (true);
    item.setTicked (false);
    const auto resting = strongestText (drawItem (laf, item, false));
    // A resting item's text is drawn at alpha cc, four fifths of full, so this tells it from
    // full-strength text.
    EXPECT_NEAR (resting.getAlpha(), 0xcc, 2);
    EXPECT_NEAR (resting.getRed(), 0xf3, 2);
}

TEST_F (VelmorLookAndFeelTest, separatorIsAFaintLineInsetTenPixels)
{
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    juce::Image image (juce::Image::ARGB, 100, 11, true);
    {
        juce::Graphics g (image);
        // Passed as highlighted on purpose: the clear pixels below show that a separator takes no
        // highlight.
        laf.drawPopupMenuItemWithOptions (g, { 0, 0, 100, 11 }, true, separator, options);
    }
    // round (5.5) - 0.5 = 5.5: the line covers half of rows 5 and 6.
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 9);
    EXPECT_EQ (image.getPixelAt (50, 6).getAlpha(), 9);
    EXPECT_EQ (image.getPixelAt (50, 4).getAlpha(), 0);
    // Columns 5 and 95 lie within the ten pixels left free at each end of the 100.
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (95, 5).getAlpha(), 0);
}

TEST_F (VelmorLookAndFeelTest, buttonsArePillsAccentForPrimaryFaintWhiteOtherwise)
{
    juce::TextButton save ("Save"), cancel ("Cancel");
    save.getProperties().set ("primary", true);
    for (auto* b : { &save, &cancel })
        b->setSize (120, 28);

    auto fillAt = [this] (juce::TextButton& b, bool over, bool down) {
        juce::Image image (juce::Image::ARGB, 120, 28, true);
        juce::Graphics g (image);
        // Red is the base colour handed in. It must not show in the result, because the fill
        // depends only on the primary property and the mouse state.
        laf.drawButtonBackground (g, b, juce::Colours::red, over, down);
        return image;
    };
    // Each row holds over, down, then the alpha of the primary and of the plain button. Pressing
    // dims the primary to 204 but strengthens the plain one to 23.
    const std::tuple<bool, bool, int, int> states[] = {
        { false, false, 235, 11 }, { true, false, 255, 18 }, { false, true, 204, 23 },
    };
    for (const auto& [over, down, primaryAlpha, plainAlpha] : states)
    {
        const auto primary = fillAt (save, over, down);
        // The cast is needed: withAlpha takes either a byte or a float, and a plain int would be
        // ambiguous between them.
        EXPECT_EQ (storedPixel (primary, 60, 14),
                   premultiplied (Palette::accent.withAlpha (static_cast<juce::uint8> (primaryAlpha))));
        EXPECT_EQ (primary.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";

        const auto plain = fillAt (cancel, over, down);
        EXPECT_EQ (storedPixel (plain, 60, 14),
                   premultiplied (juce::Colours::white.withAlpha (static_cast<juce::uint8> (plainAlpha))));
        // Row 0 carries the outline over the fill, so its alpha has to exceed that of the fill
        // alone.
        EXPECT_GT (plain.getPixelAt (60, 0).getAlpha(), plainAlpha) << "hairline outline on top";
    }
}

TEST_F (VelmorLookAndFeelTest, buttonTextIsInsetOnPrimaryAndHalfAlphaWhenDisabled)
{
    // The buttons need a parent here, because the second half disables them through it and not
    // directly.
    juce::Component parent;
    juce::TextButton save ("Save"), cancel ("Cancel");
    save.getProperties().set ("primary", true);
    parent.addAndMakeVisible (save);
    parent.addAndMakeVisible (cancel);
    for (auto* b : { &save, &cancel })
        b->setSize (120, 28);

    auto strongestText = [this] (juce::TextButton& b) {
        juce::Image image (juce::Image::ARGB, 120, 28, true);
        {
            // The block ends the drawing before the pixels are read.
            juce::Graphics g (image);
            laf.drawButtonText (g, b, false, false);
        }
        return strongestPixel (image, image.getBounds());
    };
    EXPECT_GT (strongestText (save).getAlpha(), 200);
    expectHue (strongestText (save), Palette::inset);
    expectHue (strongestText (cancel), Palette::text);

    // Disabled through the parent: the text's alpha is halved (255 -> 128).
    parent.setEnabled (false);
    // isEnabled is false for a child of a disabled parent, so the buttons must dim although their
    // own flags were not touched.
    EXPECT_NEAR (strongestText (cancel).getAlpha(), 128, 2);
    EXPECT_NEAR (strongestText (save).getAlpha(), 128, 2);
}

TEST_F (VelmorLookAndFeelTest, valueEntryEditorIsAPillOthersHaveCornerEight)
{
    juce::TextEditor entry, name;
    // This property alone tells the two editors apart; it selects the fill colour as well as the
    // corner.
    entry.getProperties().set ("valueEntry", true);
    entry.setSize (80, 20);
    name.setSize (80, 20);

    auto fill = [this] (juce::TextEditor& e) {
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        laf.fillTextEditorBackground (g, 80, 20, e);
        return image;
    };
    const auto pill = fill (entry), box = fill (name);
    EXPECT_EQ (pill.getPixelAt (40, 10).getARGB(), 0xff0b0c16u);
    EXPECT_EQ (box.getPixelAt (40, 10).getARGB(), 0xff05060du);
    // At (2, 2) a corner of 10 leaves the pixel nearly clear; a corner of 8 covers most of it.
    EXPECT_LT (pill.getPixelAt (2, 2).getAlpha(), 64);
    // The pixel's centre is (2.5, 2.5). From the centre of a corner of 10 it is 10.6 away, outside
    // the curve; from that of a corner of 8 it is 7.8 away, just inside.
    EXPECT_GT (box.getPixelAt (2, 2).getAlpha(), 128);

    juce::Image outline (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (outline);
        laf.drawTextEditorOutline (g, 80, 20, name);
    }
    EXPECT_EQ (outline.getPixelAt (40, 0).getARGB(), 0xff222330u);
    // The outline must leave the middle clear, or it would cover the text.
    EXPECT_EQ (outline.getPixelAt (40, 10).getAlpha(), 0);
}

TEST_F (VelmorLookAndFeelTest, cornerResizerDrawsTwoDiagonals)
{
    for (const bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        {
            juce::Graphics g (image);
            laf.drawCornerResizer (g, 16, 16, over, false);
        }
        // The lines run from (w - k, h - 3) to (w - 3, h - k) for k = 5 and 9: x + y = 24 and 20.
        const auto onShort = image.getPixelAt (11, 12), onLong = image.getPixelAt (9, 10);
        // Pixel (11, 12) has its centre at (11.5, 12.5), sum 24, and (9, 10) at (9.5, 10.5), sum
        // 20, so both lie right on their lines.
        EXPECT_GT (onShort.getAlpha(), 100);
        EXPECT_GT (onLong.getAlpha(), 100);
        expectHue (onShort, over ? Palette::textMuted : Palette::lineStrong);
        expectHue (onLong, over ? Palette::textMuted : Palette::lineStrong);
        // The centre of (10, 11) sums to 22, halfway between the two lines.
        EXPECT_EQ (image.getPixelAt (10, 11).getAlpha(), 0) << "between the lines";
        EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
    }
}

// A menu and the overlay's buttons drawn by the look and feel, for a person to look at.
TEST_F (VelmorLookAndFeelTest, picturesOfAMenuAndButtons)
{
    const int width = 260;
    struct Row
    {
        juce::PopupMenu::Item item;
        bool highlighted = false;
        bool header = false;
    };
    std::vector<Row> rows;
    rows.push_back ({ juce::PopupMenu::Item ("Factory"), false, true });
    auto add = [&rows] (juce::String text, juce::String secondary, bool ticked, bool enabled, bool highlighted) {
        juce::PopupMenu::Item item (text);
        // Ids follow the row count and start at 2, after the header. JUCE keeps 0 for a menu
        // closed without a choice, so an item must not get it.
        item.setID (static_cast<int> (rows.size()) + 1).setTicked (ticked).setEnabled (enabled);
        item.shortcutKeyDescription = secondary;
        rows.push_back ({ item, highlighted, false });
    };
    add ("Vocal", "over guitars", true, true, false);
    add ("Kick", "ducks the bass", false, true, true);
    add ("Dialogue", "", false, false, false);
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    rows.push_back ({ separator, false, false });
    juce::PopupMenu::Item sub ("More sounds");
    juce::PopupMenu subMenu;
    subMenu.addItem (1, "x");
    // The item owns a copy of the submenu.
    sub.subMenu = std::make_unique<juce::PopupMenu> (subMenu);
    rows.push_back ({ sub, false, false });

    // Starts with the border of 6 above and below. The rows add 30 + 4 x 28 + 11 = 153, so the
    // menu is 165 high.
    int height = 12;
    for (const auto& row : rows)
        height += row.header ? 30 : (row.item.isSeparator ? 11 : 28);

    // Leaves a margin of 20 around the menu and room for the samples beneath it; the lowest ends
    // at 20 + height + 66 + 20 = height + 106.
    juce::Image picture (juce::Image::ARGB, width + 40, height + 120, true);
    {
        juce::Graphics g (picture);
        g.fillAll (Palette::background);
        g.setOrigin (20, 20);
        laf.drawPopupMenuBackgroundWithOptions (g, width, height, options);
        int y = 6;
        for (const auto& row : rows)
        {
            // These row heights must match the sum above, or the rows would not fill the
            // background drawn for them.
            const int h = row.header ? 30 : (row.item.isSeparator ? 11 : 28);
            if (row.header)
                // The framework gives a header the row less the border on each side.
                laf.drawPopupMenuSectionHeaderWithOptions (g, { 12, y, width - 24, h }, row.item.text, options);
            else
                laf.drawPopupMenuItemWithOptions (g, { 6, y, width - 12, h }, row.highlighted, row.item, options);
            y += h;
        }

        juce::TextButton save ("Save"), cancel ("Cancel");
        save.getProperties().set ("primary", true);
        for (auto [button, x] : { std::pair (&cancel, 0), std::pair (&save, 130) })
        {
            button->setSize (110, 28);
            // setOrigin is relative to the current origin, so without restoring it the second
            // button would be shifted by the first one's offset as well.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, height + 30);
            laf.drawButtonBackground (g, *button, {}, false, false);
            laf.drawButtonText (g, *button, false, false);
        }

        juce::TextEditor entry;
        entry.getProperties().set ("valueEntry", true);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, height + 66);
            laf.fillTextEditorBackground (g, 90, 20, entry);
            laf.drawTextEditorOutline (g, 90, 20, entry);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (width - 16, height + 64);
            laf.drawCornerResizer (g, 16, 16, false, false);
        }
    }
    // The menu's corner shows the window behind it; its body is the popup colour.
    EXPECT_EQ (picture.getPixelAt (20, 20).getARGB(), Palette::background.getARGB());
    velmor::testing::writeTestPicture (picture, "look-and-feel-menu-and-buttons");
}

} // namespace
} // namespace velmor::ui
