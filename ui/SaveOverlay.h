// The card over the editor that asks for the name under which the current sound is saved as a
// user preset: a name field with the current name selected, a hint where the file goes, and
// Save and Cancel. Return saves, Escape, Cancel and a press outside the card close it. It
// never deletes itself: its owner does, after onClose.
#pragma once

#include "processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor::ui
{
class SaveOverlay : public juce::Component
{
public:
    SaveOverlay (const juce::String& initialName, std::function<void (const juce::String&)> onSave,
                 std::function<void()> onClose);
    ~SaveOverlay() override;

    /** Saves the trimmed name (nothing when it is empty) and asks to be closed. */
    void commit();

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor nameField;
    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };
    std::function<void (const juce::String&)> onSave;
    std::function<void()> onClose;
    juce::Rectangle<int> card;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveOverlay)
};

/** Saves the current sound as a user preset under name, which the preset service makes safe
    as a file name inside the presets folder. Empty when it was saved, else the notice text
    that says why nothing was saved (the current sound and any old file stay as they were). */
[[nodiscard]] juce::String saveUserPreset (PresetManager& presets, const juce::String& name);

/** The title of the notice that saveUserPreset's text goes with. */
inline constexpr const char* saveFailedTitle = "Not saved";
} // namespace velmor::ui
