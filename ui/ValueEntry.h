#pragma once
// Menus and typed values for the editor's controls: a popup menu shown under its target, the
// inline text field that opens over a value, and the reading of what was typed.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmor::ui
{
/** Shows menu asynchronously under target, in the target's look and feel: centred under it
    (alignment 1) or with its right edge on the target's right edge (any other alignment). */
void showPopupMenu (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult,
                    int alignment, int minimumWidth);

/** The inline value field. Its owner sets onReturnKey (commit) and onEscapeKey (cancel). What
    was typed is committed, as Return commits it, by a press anywhere outside the field (the
    field is modal while open, so the press reaches what was pressed only after the commit) and
    by a keyboard focus loss that lasts (a host or a window manager that moves the X focus away
    and back around a press only makes it flicker). */
class ValueEntryField final : public juce::TextEditor, private juce::Timer
{
public:
    ValueEntryField();
    ~ValueEntryField() override;

    /** Commits what was typed, as Return does (once: the owner's commit ends the field). */
    void commit();

    void inputAttemptWhenModal() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** How long a focus loss must last before it commits (ms). */
    static constexpr int focusLossMs = 150;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntryField)
};

/** Creates the inline value field over bounds in parent, with text selected, modal, and with
    the keyboard focus; out owns it (an earlier field there is deleted). */
void openValueEntry (std::unique_ptr<juce::TextEditor>& out, juce::Component& parent, juce::Rectangle<int> bounds,
                     const juce::Font& font, const juce::String& text);

/** Ends a value field's editing before its owner removes it: Return, Escape, a press elsewhere
    and a focus loss no longer act, other components take presses again, and the field lets go
    of the keyboard focus. */
void endValueEntry (juce::TextEditor& field);

/** The value field open inside root (there is one at most: opening one commits any other), or null. */
[[nodiscard]] ValueEntryField* findOpenValueEntry (const juce::Component& root);

/** The normalised value (0..1, out-of-range numbers clamped) that a typed text means for p,
    read by the parameter's own text entry; nothing for an empty or blank text, for a choice
    name p does not have (any case), and for a word that p reads no differently from no text
    and that is not p's own text of a value (the parameter would read such junk as 0). */
[[nodiscard]] std::optional<float> readTypedValue (const juce::RangedAudioParameter& p, const juce::String& text);
} // namespace velmor::ui
