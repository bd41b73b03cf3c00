#pragma once
// The page tabs at the bottom of the editor: one tab per page, the open one underlined, and an
// end element with a chevron that closes the page area or reopens the page open last.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
class TabBar : public juce::Component
{
public:
    explicit TabBar (juce::StringArray names);
    ~TabBar() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Selects index (below -1 means none, above the last tab the last); with notify, onChange. */
    void setSelected (int index, bool notify);
    /** Tab i's bounds; i = the tab count gives the end element; others an empty rectangle. */
    [[nodiscard]] juce::Rectangle<float> getTabBounds (int index) const;
    /** The width that holds every tab and the end element. */
    [[nodiscard]] int preferredWidth() const;

    [[nodiscard]] int getSelected() const noexcept { return selected; }
    [[nodiscard]] int getLastOpen() const noexcept { return lastOpen; }
    [[nodiscard]] int getHovered() const noexcept { return hovered; }

    std::function<void (int)> onChange; // the new selected index, -1 = none

private:
    [[nodiscard]] float tabWidth (int index) const;

    juce::StringArray names;
    int selected = -1;
    int lastOpen = 0;
    int hovered = -1; // 0..count - 1 a tab, count the end element
};
} // namespace velmor::ui
