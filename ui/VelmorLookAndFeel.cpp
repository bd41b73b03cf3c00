/*
 * Paints the interface's buttons, text fields, popup menus and window corner grip, and tells the
 * framework how large each menu row must be. For a menu the framework first asks the size methods
 * for every row, then calls the background and row painters with the areas it laid out, so both
 * sides work from the same margins and fonts. The constructor registers colours by id for what the
 * framework paints itself, while the painters here take theirs straight from the palette. Boolean
 * properties set on a component choose between variants of a button or text field. The painting
 * and measuring methods keep nothing between calls.
 */
#include "ui/VelmorLookAndFeel.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"

#include <cmath>

namespace velmor::ui
{

namespace
{
// Pixel layout of a menu row, used by both measuring and painting. A margin changed in only one of
// the two would cut text short or leave a gap.
constexpr int popupBorder = 6;
constexpr float textLeft = 30.0f;        // item text starts here, after the tick column
constexpr float textRightMargin = 16.0f;
constexpr float secondaryGap = 12.0f;
constexpr int itemHeight = 28;
constexpr int sectionHeaderHeight = 30;

// A component that never had the property set counts as false, so ordinary buttons and fields need
// no setup.
bool hasFlag (const juce::Component& c, const juce::Identifier& name)
{
    return static_cast<bool> (c.getProperties().getWithDefault (name, false));
}

// These names are the contract with the code that creates the components: a property spelled
// differently is not found and silently gives the ordinary look.
const juce::Identifier primaryProperty { "primary" };
const juce::Identifier valueEntryProperty { "valueEntry" };

// Rows are measured and drawn through these same helpers. A font changed in a painter alone would
// make the measured widths wrong.
juce::Font itemFont() { return makeFont (VelmorLookAndFeel::itemFontHeight, FontFace::regular); }
juce::Font secondaryFont() { return makeFont (VelmorLookAndFeel::secondaryFontHeight, FontFace::regular); }
juce::Font sectionHeaderFont() { return makeFont (VelmorLookAndFeel::sectionHeaderFontHeight, FontFace::medium); }

// Joins the points in order as one open line with rounded ends; the last point is not connected
// back to the first. Coordinates are absolute within the graphics context.
void strokePolyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
{
    juce::Path path;
    bool first = true;
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
} // namespace

VelmorLookAndFeel::VelmorLookAndFeel()
    : typefaces (Typefaces::getShared())
{
    // Alpha 0xfe instead of 0xff is deliberate: the framework makes a menu window opaque when this
    // colour is fully opaque, and the area outside the rounded corners could then not show
    // through.
    setColour (juce::PopupMenu::backgroundColourId, Palette::popup.withAlpha (static_cast<juce::uint8> (0xfe)));
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textDim);
    // Serves framework code that looks the colour up by id. The row painter below sets its own
    // highlight from the palette, so a new highlight colour has to be changed there as well.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent.withAlpha (static_cast<juce::uint8> (0x1f)));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::text);
    // The text, selection and caret colours take effect through these ids, but the field's
    // background and outline are painted by the two text editor methods below, which do not read
    // them.
    setColour (juce::TextEditor::backgroundColourId, Palette::inset);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha (static_cast<juce::uint8> (0x4c)));
    setColour (juce::TextEditor::highlightedTextColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::line);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent.withAlpha (static_cast<juce::uint8> (0xb2)));
    setColour (juce::CaretComponent::caretColourId, Palette::accent);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::raised);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::text);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::ScrollBar::thumbColourId, Palette::raised);
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
}

VelmorLookAndFeel::~VelmorLookAndFeel() = default;

//==============================================================================
void VelmorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool isHighlighted, bool isDown)
{
    const auto h = static_cast<float> (button.getHeight());
    const auto w = static_cast<float> (button.getWidth());
    // The half-pixel inset puts the 1 px outline on whole pixels. A 100 x 28 button gets a 99 x 27
    // pill with radius 13.5, so its ends are half circles; the max calls keep a button of zero
    // size from giving negative dimensions.
    const juce::Rectangle<float> pill (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    const float corner = std::max (h - 1.0f, 0.0f) / 2.0f;

    if (hasFlag (button, primaryProperty))
    {
        // Pressed is tested before hovered, because a button held down is normally under the
        // pointer too: 0.8 pressed, 1.0 hovered, 0.92 at rest.
        g.setColour (Palette::accent.withAlpha (isDown ? 0.8f : (isHighlighted ? 1.0f : 0.92f)));
        g.fillRoundedRectangle (pill, corner);
        // A primary button gets no outline.
        return;
    }

    g.setColour (juce::Colours::white.withAlpha (isDown ? 0.09f : (isHighlighted ? 0.07f : 0.045f)));
    g.fillRoundedRectangle (pill, corner);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
    g.drawRoundedRectangle (pill, corner, 1.0f);
}

// The size is fixed: the button height passed in is ignored, so a taller button does not get
// larger text.
juce::Font VelmorLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (itemFontHeight, FontFace::medium);
}

void VelmorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    auto colour = hasFlag (button, primaryProperty) ? Palette::inset : Palette::text;
    // Halves whatever alpha the colour has, so an opaque 255 becomes 128. Only the text shows the
    // disabled state; the background painter does not look at it.
    if (! button.isEnabled())
        colour = colour.withAlpha (static_cast<juce::uint8> (
            std::min (juce::roundToInt (static_cast<float> (colour.getAlpha()) * 0.5f), 255)));
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void VelmorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    // A value entry field is a pill whose radius follows its height; other fields have a fixed
    // radius of 8. The outline method tests the same property, so the two shapes agree.
    if (hasFlag (editor, valueEntryProperty))
    {
        g.setColour (juce::Colour (0xff0b0c16u));
        g.fillRoundedRectangle (area, static_cast<float> (height) / 2.0f);
    }
    else
    {
        g.setColour (Palette::inset);
        g.fillRoundedRectangle (area, 8.0f);
    }
}

void VelmorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child component of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? Palette::accent.withAlpha (static_cast<juce::uint8> (0x99))
                                                : Palette::line);
    // The outline lies half a pixel inside the fill, so its radius is half a pixel smaller: a
    // field 24 px high is filled with radius 12 and outlined with 11.5.
    const float corner = hasFlag (editor, valueEntryProperty) ? static_cast<float> (height) / 2.0f - 0.5f : 8.0f;
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (width) - 1.0f, static_cast<float> (height) - 1.0f,
                            corner, 1.0f);
}

//==============================================================================
void VelmorLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                            const juce::PopupMenu::Options&)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    // The gradient ends after 260 px at most and the last colour continues below. A menu 500 px
    // high is therefore plain for its lower 240 px, while one 100 px high runs through the whole
    // gradient.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161725u), 0.0f, 0.0f,
                                             Palette::popup, 0.0f, std::min (h, 260.0f), false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0f)));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 9.5f, 1.0f);

    // Drawn last, so that it lies over both the fill and the outline.
    drawTopSheen (g, { 0.0f, 0.0f, w, h }, 10.0f, 0.9f);
}

void VelmorLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      bool isHighlighted, const juce::PopupMenu::Item& item,
                                                      const juce::PopupMenu::Options&)
{
    const auto r = area.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    // Separators are finished here, before any of the text, tick or arrow handling.
    if (item.isSeparator)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
        g.fillRect (x + 10.0f, std::round (y + h / 2.0f) - 0.5f, w - 20.0f, 1.0f);
        return;
    }

    // A disabled row never lights up under the pointer, since it cannot be chosen.
    const bool highlighted = isHighlighted && item.isEnabled;
    if (highlighted)
    {
        g.setColour (Palette::accent.withAlpha (0.12f));
        g.fillRoundedRectangle (x, y + 1.0f, std::max (w, 0.0f), std::max (h - 2.0f, 0.0f), 6.0f);
    }

    const float cy = y + h / 2.0f;
    if (item.isTicked)
    {
        g.setColour (item.isEnabled ? Palette::accent : Palette::textDim);
        // The middle of the 30 px tick column; the points of the tick are offsets from here and
        // from the row's centre line.
        const float tx = x + 15.0f;
        strokePolyline (g, { { tx - 3.9f, cy + 0.1f }, { tx - 1.1f, cy + 2.9f }, { tx + 4.1f, cy - 3.1f } }, 1.5f);
    }

    // Width left for text between the margins: a row of 200 px leaves 200 - 30 - 16 = 154, and 140
    // once a submenu arrow has taken its 14.
    float textWidth = std::max (w - textLeft - textRightMargin, 0.0f);

    // A row without an id of its own exists only to open its submenu and keeps the arrow even if
    // that is empty; a row with an id shows one only when the submenu has items.
    const bool hasSubMenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);
    if (hasSubMenu)
    {
        const float right = x + w;
        g.setColour (highlighted ? Palette::text : Palette::textMuted);
        strokePolyline (g, { { right - 16.0f, cy - 3.6f }, { right - 12.4f, cy }, { right - 16.0f, cy + 3.6f } }, 1.3f);
        textWidth -= std::min (textWidth, 14.0f);
    }

    const auto font = itemFont();
    // Disabled is tested first, so a disabled row stays dim even when it is ticked.
    if (! item.isEnabled)
        g.setColour (Palette::lineStrong.brighter (0.35f));
    else if (highlighted || item.isTicked)
        g.setColour (Palette::text);
    else
        g.setColour (Palette::text.withAlpha (0.8f));
    g.setFont (font);
    g.drawText (item.text, juce::Rectangle<float> (x + textLeft, y, textWidth, h), juce::Justification::centredLeft, true);

    if (item.shortcutKeyDescription.isNotEmpty())
    {
        // The shortcut follows the item text instead of being aligned right. With x = 0, a 200 px
        // row and a 60 px text it starts at 30 + 60 + 12 = 102 and has 184 - 102 = 82 px; if the
        // text fills the row, the width is clamped to 0.
        const float left = x + textLeft + font.getStringWidthFloat (item.text) + secondaryGap;
        const float width = std::max (x + textLeft + textWidth - left, 0.0f);
        g.setColour (! item.isEnabled ? Palette::lineStrong : (highlighted ? Palette::textMuted : Palette::textDim));
        g.setFont (secondaryFont());
        g.drawText (item.shortcutKeyDescription, juce::Rectangle<float> (left, y, width, h),
                    juce::Justification::centredLeft, true);
    }
}

void VelmorLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                               const juce::String& sectionName,
                                                               const juce::PopupMenu::Options& options)
{
    // 30 - 6 = 24 px from the left edge of the area.
    const int indent = static_cast<int> (textLeft) - getPopupMenuBorderSizeWithOptions (options);
    g.setFont (sectionHeaderFont());
    g.setColour (Palette::textDim);
    // The text sits at the bottom of an area shortened by 5 px, which leaves a gap above the first
    // row of the section. A 200 px wide header leaves 200 - 24 - 16 = 160 px for the name, and a
    // longer one ends in an ellipsis.
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + indent, area.getY(),
                                      std::max (std::max (area.getWidth() - indent, 0) - static_cast<int> (textRightMargin), 0),
                                      std::max (area.getHeight() - 5, 0)),
                juce::Justification::bottomLeft, true);
}

juce::Font VelmorLookAndFeel::getPopupMenuFont()
{
    return itemFont();
}

void VelmorLookAndFeel::drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height,
                                                             bool isScrollUpArrow, const juce::PopupMenu::Options&)
{
    // Flips the arrow vertically. Since y grows downwards, -1 puts the tip at cy - 2, pointing up,
    // and 1 puts it at cy + 2.
    const float s = isScrollUpArrow ? -1.0f : 1.0f;
    const float cx = static_cast<float> (width) / 2.0f, cy = static_cast<float> (height) / 2.0f;
    g.setColour (Palette::textMuted);
    strokePolyline (g, { { cx - 4.0f, cy - 2.0f * s }, { cx, cy + 2.0f * s }, { cx + 4.0f, cy - 2.0f * s } }, 1.3f);
}

void VelmorLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                              int standardMenuItemHeight, int& idealWidth,
                                                              int& idealHeight,
                                                              const juce::PopupMenu::Options& options)
{
    if (isSeparator)
    {
        idealWidth = 40;
        idealHeight = 11;
        return;
    }

    if (standardMenuItemHeight == -1)
    {
        // The framework measures a section header this way, then adds half the height and a
        // quarter of the width: return what grows into the header's own size. A width of the
        // form 5k + 4 cannot be reached so and comes out one pixel wider.
        int headerWidth = 0, headerHeight = 0;
        getIdealPopupMenuSectionHeaderSizeWithOptions (text, standardMenuItemHeight, headerWidth, headerHeight, options);
        // Integer division rounds down, so the loops step up until the framework's sum reaches the
        // target. Height 30 gives 20, and 20 + 10 = 30. Width 101 starts at 80, which yields only
        // 100, and goes to 81, which yields 101; width 104 ends at 84, which yields 105.
        idealHeight = headerHeight * 2 / 3;
        while (idealHeight + idealHeight / 2 < headerHeight)
            ++idealHeight;
        idealWidth = headerWidth * 4 / 5;
        while (idealWidth + idealWidth / 4 < headerWidth)
            ++idealWidth;
        return;
    }

    // The text and its shortcut arrive joined in one string, but are drawn in different fonts and
    // so must be measured apart. Without a separator indexOf returns a negative value and the
    // whole string is item text.
    const int split = text.indexOf (secondarySeparator);
    const auto main = split < 0 ? text : text.substring (0, split);
    // The 3 is the separator's length in characters and has to change with it.
    const auto secondary = split < 0 ? juce::String() : text.substring (split + 3);

    float w = itemFont().getStringWidthFloat (main);
    if (secondary.isNotEmpty())
        w += secondaryFont().getStringWidthFloat (secondary) + secondaryGap;

    // Rounded up so that a fraction of a pixel does not cost the last letter. A 60 px text with a
    // 40 px shortcut asks for 60 + 40 + 12 + 30 + 16 + 6 = 164.
    idealWidth = static_cast<int> (std::ceil (w + textLeft + textRightMargin + static_cast<float> (popupBorder)));
    idealHeight = itemHeight;
}

void VelmorLookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int,
                                                                       int& idealWidth, int& idealHeight,
                                                                       const juce::PopupMenu::Options&)
{
    // A 54 px name gives 100. The header painter starts its text 6 px further left than this
    // margin, so the name fits with room to spare.
    idealWidth = static_cast<int> (std::ceil (sectionHeaderFont().getStringWidthFloat (text) + textLeft + textRightMargin));
    idealHeight = sectionHeaderHeight;
}

// A menu window on the desktop has no parent component and keeps the opacity the framework gave
// it.
void VelmorLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Inside the editor the rounded corners show what lies behind; on the desktop nothing does.
    if (window.getParentComponent() != nullptr)
        window.setOpaque (false);
}

int VelmorLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return popupBorder;
}

// Returns the width in pixels of the whole menu, found by running its items through the size
// methods above. Columns of 112 and 164 px give 124 + 176 plus one separator width; an empty menu
// gives just its two borders, 12.
int VelmorLookAndFeel::measurePopupItem (const juce::PopupMenu& menu)
{
    // The framework lays a menu out in columns side by side, each as wide as its widest item
    // with the border on both sides, a separator between two; a break after the last item
    // starts no column.
    const juce::PopupMenu::Options options;
    const int border = getPopupMenuBorderSizeWithOptions (options);
    int total = 0, column = 0, columns = 1;
    bool breakBefore = false;

    // False keeps the iterator out of submenus, which open in windows of their own and add nothing
    // to this width.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        if (breakBefore)
        {
            total += column + 2 * border;
            column = 0;
            ++columns;
        }
        const auto& item = it.getItem();
        int width = 0, height = 0;
        // Headers are measured directly, and the other rows pass 0 as standard height, because -1
        // would select the branch that returns the reduced header size. The heights are required
        // by the calls but not used.
        if (item.isSectionHeader)
            getIdealPopupMenuSectionHeaderSizeWithOptions (item.text, 0, width, height, options);
        else
            getIdealPopupMenuItemSizeWithOptions (item.shortcutKeyDescription.isNotEmpty()
                                                      ? item.text + secondarySeparator + item.shortcutKeyDescription
                                                      : item.text,
                                                  item.isSeparator, 0, width, height, options);
        column = std::max (column, width);
        breakBefore = item.shouldBreakAfter;
    }
    return total + column + 2 * border + (columns - 1) * getPopupMenuColumnSeparatorWidthWithOptions (options);
}

//==============================================================================
juce::Font VelmorLookAndFeel::getLabelFont (juce::Label&)
{
    return itemFont();
}

void VelmorLookAndFeel::drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver,
                                           bool isMouseDragging)
{
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    g.setColour (isMouseOver || isMouseDragging ? Palette::textMuted : Palette::lineStrong);
    // Two parallel diagonals, 3 px away from the right and bottom edges. In a 16 x 16 grip they
    // run from (11, 13) to (13, 11) and from (7, 13) to (13, 7).
    for (const float k : { 5.0f, 9.0f })
        g.drawLine (w - k, h - 3.0f, w - 3.0f, h - k, 1.0f);
}

} // namespace velmor::ui
