/*
 * Draws a row of named tabs plus a chevron at the right edge, and turns presses into one selected
 * index, where -1 means none. Painting, hover and presses all take their geometry from
 * getTabBounds, so what is drawn and what reacts stay aligned. Both ways of changing the selection
 * store it, remember the last open tab and request a repaint before onChange runs, so a callback
 * that reads the state sees the new one.
 */
#include "ui/TabBar.h"

#include "ui/Colours.h"
#include "ui/Typefaces.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr float tabFontHeight = fontHeight::size12_5;

float nameWidth (const juce::String& name, bool medium)
{
    return std::ceil (makeFont (tabFontHeight, medium ? FontFace::medium : FontFace::regular, 0.0f, false)
                          .getStringWidthFloat (name));
}
} // namespace

TabBar::TabBar (juce::StringArray tabNames)
    : names (std::move (tabNames))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TabBar::~TabBar() = default;

float TabBar::tabWidth (int index) const
{
    // Measured in the medium face whatever the selection, so selecting never shifts the tabs.
    return nameWidth (names[index], true) + 30.0f;
}

juce::Rectangle<float> TabBar::getTabBounds (int index) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The end element is anchored to the right edge, not placed after the last tab, so it moves
    // with the component's width while the tabs stay put.
    if (index == names.size())
        return { w - 26.0f, 0.0f, 26.0f, h };
    if (index < 0 || index > names.size())
        return {};

    float x = 0.0f;
    for (int i = 0; i < index; ++i)
        x += tabWidth (i);
    return { x, 0.0f, tabWidth (index), h };
}

int TabBar::preferredWidth() const
{
    float sum = 0.0f;
    for (int i = 0; i < names.size(); ++i)
        sum += tabWidth (i);
    // Adds 19, not the end element's full 26: it overlaps the last tab by about 7 pixels, within
    // the 15 of padding right of the name. Tabs summing to 300 give 319, and the end element
    // starts at 293.
    return (int) std::ceil (sum + 19.0f);
}

void TabBar::paint (juce::Graphics& g)
{
    for (int i = 0; i < names.size(); ++i)
    {
        const auto tab = getTabBounds (i);
        const bool isSelected = i == selected;
        g.setFont (makeFont (tabFontHeight, isSelected ? FontFace::medium : FontFace::regular, 0.0f, false));
        g.setColour (isSelected ? Palette::text : i == hovered ? Palette::textMuted : Palette::textDim);
        const float tw = nameWidth (names[i], isSelected);
        g.drawText (names[i], juce::Rectangle<float> (tab.getCentreX() - tw * 0.5f, tab.getY(), tw + 2.0f, tab.getHeight() - 6.0f),
                    juce::Justification::centred, false);

        if (isSelected)
        {
            g.setColour (Palette::accent);
            g.fillRoundedRectangle (tab.getCentreX() - 9.0f, tab.getBottom() - 3.25f, 18.0f, 1.5f, 0.75f);
        }
    }

    const auto end = getTabBounds (names.size());
    // The 6 pixels left out at the bottom match those left out for the names, so the chevron
    // centres on the text and not on the full height.
    const float ex = end.getCentreX(), ey = end.getY() + (end.getHeight() - 6.0f) * 0.5f;
    const bool endHovered = hovered == names.size();
    if (endHovered)
    {
        g.setColour (juce::Colours::white.withAlpha (15.0f / 255.0f));
        g.fillEllipse (ex - 11.0f, ey - 11.0f, 22.0f, 22.0f);
    }

    const float k = selected >= 0 ? 1.9f : -1.9f; // down while a page is open, up while none is
    juce::Path chevron;
    chevron.startNewSubPath (ex - 3.8f, ey - k);
    chevron.lineTo (ex, ey + k);
    chevron.lineTo (ex + 3.8f, ey - k);
    g.setColour (endHovered ? Palette::text : Palette::textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TabBar::mouseMove (const juce::MouseEvent& e)
{
    // The last match wins, so where the end element overlaps a tab it takes the hover, just as
    // mouseDown tests it first.
    int found = -1;
    for (int i = 0; i <= names.size(); ++i)
        if (getTabBounds (i).contains (e.position))
            found = i;
    if (found != hovered)
    {
        hovered = found;
        repaint();
    }
}

void TabBar::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void TabBar::mouseDown (const juce::MouseEvent& e)
{
    if (getTabBounds (names.size()).contains (e.position))
    {
        // lastOpen starts at 0 and closing leaves it alone, so a first press opens the first tab.
        setSelected (selected < 0 ? lastOpen : -1, true);
        return;
    }

    for (int i = 0; i < names.size(); ++i)
    {
        if (! getTabBounds (i).contains (e.position))
            continue;
        // Pressing the open tab closes it.
        const int target = i == selected ? -1 : juce::jmin (i, names.size() - 1);
        if (target != selected)
        {
            selected = target;
            if (target >= 0)
                lastOpen = target;
            repaint();
            if (onChange)
                onChange (target);
        }
        return;
    }
}

void TabBar::setSelected (int index, bool notify)
{
    // With five tabs, 9 becomes 4 and -3 becomes -1; with no tabs, every index ends as -1.
    const int c = index < -1 ? -1 : juce::jmin (index, names.size() - 1);
    if (c == selected)
        return;
    selected = c;
    if (c >= 0)
        lastOpen = c;
    repaint();
    if (notify && onChange)
        onChange (c);
}
} // namespace velmor::ui
