// The editor's look and feel: the framework's colour ids set to the palette, fonts from the
// shared typefaces, and the editor's own drawing of popup menus, text buttons, text editors,
// labels and the corner resizer. Each editor window owns one and sets it on itself.
//
// Component properties read here: "primary" (bool) on a TextButton selects the accent style;
// "valueEntry" (bool) on a TextEditor selects the pill style of the inline value entry.
#pragma once

#include "ui/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velmor::ui
{

class VelmorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VelmorLookAndFeel();
    ~VelmorLookAndFeel() override;

    // Font heights of the items, their secondary texts and the section headers.
    static constexpr float itemFontHeight = fontHeight::size13;
    static constexpr float secondaryFontHeight = fontHeight::size11_5;
    static constexpr float sectionHeaderFontHeight = fontHeight::size10_5;

    // Separates an item's text from its secondary text (the shortcut-key description) when the
    // framework measures the two as one.
    static constexpr const char* secondarySeparator = "   ";

    // The width a menu needs: its columns of top-level items side by side, each with the border
    // on both sides.
    int measurePopupItem (const juce::PopupMenu& menu);

    // The size of a section header row. The framework of this version has no hook for it: it
    // sizes headers through getIdealPopupMenuItemSizeWithOptions, which compensates.
    void getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight,
                                                        const juce::PopupMenu::Options& options);

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    // juce::TextEditor::LookAndFeelMethods
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrowWithOptions (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                                              const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                               int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

    // juce::Label::LookAndFeelMethods
    juce::Font getLabelFont (juce::Label&) override;

    // juce::ResizableWindow::LookAndFeelMethods
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;

private:
    std::shared_ptr<Typefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorLookAndFeel)
};

} // namespace velmor::ui
