// The strip across the top of the editor, 1120 x 64 design units: from left to right the
// wordmark, undo and redo, the A and B slots in their shared frame with the copy button, the
// preset box with previous and next around the name (centred on the strip), the Key and Link
// chips and, behind a divider, Bypass, Guide and Settings. It is the user's door to the
// processor's presets, undo history and A/B slots and to the bypass and Link parameters; what
// opens outside the strip is asked of the editor through the hooks.
#pragma once

#include "processor/VelmorProcessor.h"
#include "ui/Colours.h"
#include "ui/FontHeights.h"
#include "ui/IconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor::ui
{
struct PresetMenu;

class HeaderBar : public juce::Component
{
public:
    /** The preset name's font height in the box; the chips' text height. */
    static constexpr float nameFontHeight = fontHeight::size15;
    static constexpr float chipFontHeight = fontHeight::size12;
    /** The settings menu's window scales, in item order (ids from firstScaleItem on). */
    static constexpr float menuScales[] { 0.75f, 0.9f, 1.0f, 1.15f, 1.3f, 1.5f };
    /** Menu ids: the settings menu's first scale and its preset folder item, and the Link
        menu's two roles (a Link group's id is its choice index + 1). */
    static constexpr int firstScaleItem = 100;
    static constexpr int settingsFolderItem = 2;
    static constexpr int receiveItem = 20;
    static constexpr int sendItem = 21;

    /** The preset box: the caption "Preset" over the current name; a press opens the menu. */
    class PresetBox : public juce::Component
    {
    public:
        explicit PresetBox (HeaderBar& bar);
        ~PresetBox() override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;

        juce::String text; ///< the preset name shown
        HeaderBar& owner;
    };

    /** The A or B slot button; selected while its slot is the active one. */
    class ABButton : public juce::Button
    {
    public:
        explicit ABButton (const juce::String& buttonText);
        ~ABButton() override;

        bool selected = false;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    /** A caption with a coloured dot and a value, e.g. "Key −12 dB". */
    class Chip : public juce::Component
    {
    public:
        Chip();
        ~Chip() override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;

        /** The width the chip wants for its caption and value (or its sizing text, if wider). */
        [[nodiscard]] int preferredWidth() const;

        juce::String caption, value, sizingText;
        juce::Colour dotColour = Palette::textDim;
        std::function<void()> onClick;
    };

    explicit HeaderBar (VelmorProcessor& p);
    ~HeaderBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Re-reads the processor and updates every shown state; re-lays out only what moved. */
    void refresh();
    /** Places the preset box and its previous and next buttons around the current name;
        unless forced, only when the name's width changed by 0.5 units or more. */
    void layoutPresetBox (bool force);

    void showPresetMenu();
    void showSettingsMenu();
    void showLinkMenu();

    /** The settings and Link menus as they would be shown now, and what their items do. */
    [[nodiscard]] juce::PopupMenu buildSettingsMenu() const;
    [[nodiscard]] juce::PopupMenu buildLinkMenu() const;
    /** What a chosen item does; the preset menu's result is read against the menu as built. */
    void presetMenuResult (const PresetMenu& menu, int id);
    void settingsMenuResult (int id);
    void linkMenuResult (int id);

    /** The Key chip's value for a key peak level that is above -70 dB: whole dB with one
        minus sign below 0, e.g. "−12 dB", "0 dB", "2 dB". */
    [[nodiscard]] static juce::String keyLevelText (float peakDb);

    std::function<void()> onSavePreset;
    std::function<void (float)> onScale;
    std::function<void()> onGuide;
    std::function<void()> onKey;
    std::function<void (juce::String title, juce::String text)> onNotice;

    VelmorProcessor& processor;
    IconButton previousButton { 2, "Previous preset" };
    IconButton nextButton { 3, "Next preset" };
    IconButton undoButton { 0, "Undo" };
    IconButton redoButton { 1, "Redo" };
    IconButton copyButton { 10, "Copy to the other slot" };
    IconButton settingsButton { 9, "Settings" };
    IconButton guideButton { 8, "Guide" };
    IconButton bypassButton { 7, "Bypass" };
    ABButton slotAButton { "A" };
    ABButton slotBButton { "B" };
    PresetBox presetBox { *this };
    Chip keyChip, linkChip;
    juce::ParameterAttachment bypassAttachment;
    bool bypassed = false;
    juce::Rectangle<float> abFrame;
    float dividerX = 0.0f;
    float lastNameWidth = -1.0f;

private:
    void onBypassChanged (float value);
    void toggleBypass();
    void refreshKeyChip();
    void refreshLinkChip();
    /** A preset-service action that changed the sound: one undo entry, then the new state. */
    void pushAndRefresh();
    /** Shows a menu right-aligned under target; its result goes to the member, while the bar lives. */
    void showRightAlignedMenu (juce::PopupMenu menu, juce::Component& target, void (HeaderBar::*result) (int));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace velmor::ui
