/*
 * Paints a button as one stroked line icon over a round shade that appears on hover or press.
 * paintButton gets the box from getIconBox, turns the id and box into a path with iconPath and
 * strokes it. Some icons are SVG data scaled from a 16-unit grid, the others are built from
 * fractions of half the box side. isPathIcon and iconPathData must name the same ids, since the
 * first picks margin and line width and the second the drawing. iconId and isOn are plain fields
 * read while painting, so a change shows at the next repaint.
 */
#include "ui/IconButton.h"

#include "ui/Colours.h"

namespace velmor::ui
{
namespace
{
bool isPathIcon (int id) noexcept
{
    return id == 0 || id == 1 || id == 7 || id == 8 || id == 9;
}

/** The icons drawn from path data, on their 16 x 16 grid; null for the others. */
const char* iconPathData (int id) noexcept
{
    switch (id)
    {
        case 0: return "M5.5 4.5 2.5 7.5l3 3M2.8 7.5h6.7a3.5 3.5 0 0 1 0 7H7.5";
        case 1: return "m10.5 4.5 3 3-3 3M13.2 7.5H6.5a3.5 3.5 0 0 0 0 7h2";
        case 7: return "M8 1.8v6M4.4 4.1a5.4 5.4 0 1 0 7.2 0";
        case 8: return "M14.2 8a6.2 6.2 0 1 1-12.4 0 6.2 6.2 0 0 1 12.4 0zM6.3 6.2a1.8 1.8 0 1 1 2.4 1.7c-.5.2-.7.6-.7 1.1v.4M8 11.45v.3";
        case 9: return "M3.2 7.85v.3M8 7.85v.3M12.8 7.85v.3";
        default: return nullptr;
    }
}
} // namespace

juce::Path parseIconPath (const juce::String& svgPath, juce::Rectangle<float> box)
{
    auto path = juce::Drawable::parseSVGPath (svgPath);
    const float side = juce::jmin (box.getWidth(), box.getHeight());
    // Scales the whole grid, not the path's own bounds, so an icon keeps its margins. A 32 x 24
    // box at the origin gives side 24, scale 1.5 and an offset of 4 across and 0 down.
    const float scale = side / 16.0f;
    path.applyTransform (juce::AffineTransform::scale (scale)
                             .translated (box.getX() + box.getWidth() * 0.5f - side * 0.5f,
                                          box.getY() + box.getHeight() * 0.5f - side * 0.5f));
    return path;
}

IconButton::IconButton (int id, const juce::String& title)
    : juce::Button (title), iconId (id)
{
    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Path IconButton::iconPath (int id, juce::Rectangle<float> box)
{
    if (const auto* data = iconPathData (id))
        return parseIconPath (data, box);

    // Half the box side, so a factor of 1 would reach the edge. In a 10 px box the chevrons are
    // 4.4 px high.
    const float c = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    const float bx = box.getCentreX(), by = box.getCentreY();
    juce::Path p;
    switch (id)
    {
        case 2:
            p.startNewSubPath (bx + 0.2f * c, by - 0.44f * c);
            p.lineTo (bx - 0.22f * c, by);
            p.lineTo (bx + 0.2f * c, by + 0.44f * c);
            break;
        case 3:
            p.startNewSubPath (bx - 0.2f * c, by - 0.44f * c);
            p.lineTo (bx + 0.22f * c, by);
            p.lineTo (bx - 0.2f * c, by + 0.44f * c);
            break;
        // A closed front sheet, then an open line for the top and right edges of the sheet behind
        // it.
        case 10:
            p.addRoundedRectangle (bx - 0.5f * c, by - 0.26f * c, 0.76f * c, 0.8f * c, 0.14f * c);
            p.startNewSubPath (bx - 0.22f * c, by - 0.5f * c);
            p.lineTo (bx + 0.5f * c, by - 0.5f * c);
            p.lineTo (bx + 0.5f * c, by + 0.28f * c);
            break;
        default:
            break;
    }
    return p;
}

juce::Rectangle<float> IconButton::getSquare() const
{
    const float s = (float) juce::jmin (getWidth(), getHeight());
    return getLocalBounds().toFloat().withSizeKeepingCentre (s, s);
}

juce::Rectangle<float> IconButton::getIconBox() const
{
    const auto square = getSquare();
    // The margin on each side as a share of the square: a 28 px square leaves 28 * 0.52 = 14.56 px
    // for path icons.
    const float e = isPathIcon (iconId) ? 0.24f : 0.27f;
    const float side = juce::jmax (0.0f, square.getWidth() * (1.0f - 2.0f * e));
    return square.withSizeKeepingCentre (side, side);
}

float IconButton::getStrokeWidth() const noexcept
{
    // Tested first because id 9 is a path icon too. Its strokes are so short that the rounded caps
    // make them dots, about as wide as the line.
    if (iconId == 9)
        return 1.9f;
    return isPathIcon (iconId) ? 1.45f : 1.35f;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto square = getSquare();
    const bool enabled = isEnabled(); // false also under a disabled parent
    const float s = square.getWidth();

    if ((highlighted || down) && enabled)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.09f : 0.06f));
        g.fillEllipse (square.getX() + 1.0f, square.getY() + 1.0f, juce::jmax (s - 2.0f, 0.0f), juce::jmax (s - 2.0f, 0.0f));
    }

    // Disabled comes first, so a button that is switched on but disabled still looks disabled.
    if (! enabled)
        g.setColour (Palette::lineStrong);
    else if (isOn || highlighted || down)
        g.setColour (Palette::text);
    else
        g.setColour (Palette::textMuted);

    const auto path = iconPath (iconId, getIconBox());
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    g.strokePath (path, juce::PathStrokeType (getStrokeWidth(), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace velmor::ui
