#pragma once
// The header bar's stroked icons: a button that draws one of a fixed set of line icons,
// brightening when hovered, pressed or switched on.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
/** An SVG path on a 16 x 16 grid, scaled to fit box and centred in it. */
[[nodiscard]] juce::Path parseIconPath (const juce::String& svgPath, juce::Rectangle<float> box);

class IconButton : public juce::Button
{
public:
    /** Icon ids: 0 undo, 1 redo, 2 chevron left, 3 chevron right, 7 power, 8 help,
        9 three dots, 10 copy; any other id draws nothing. */
    IconButton (int iconId, const juce::String& title);

    /** The path of icon id inside the icon box. */
    [[nodiscard]] static juce::Path iconPath (int id, juce::Rectangle<float> box);

    /** The square the icon sits in (the smaller side, centred) and the icon box inside it. */
    [[nodiscard]] juce::Rectangle<float> getSquare() const;
    [[nodiscard]] juce::Rectangle<float> getIconBox() const;
    [[nodiscard]] float getStrokeWidth() const noexcept;

    int iconId = 0;
    bool isOn = false; // drawn in the full text colour, as if hovered

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace velmor::ui
