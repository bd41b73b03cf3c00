#pragma once
// Menus and typed values for the editor's controls: a popup menu shown under its target, the
// inline text editor that opens over a value, and the reading of what was typed.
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

/** Creates the inline value editor over bounds in parent, with text selected and the keyboard
    focus; out owns it (an earlier editor there is deleted). */
void openValueEntry (std::unique_ptr<juce::TextEditor>& out, juce::Component& parent, juce::Rectangle<int> bounds,
                     const juce::Font& font, const juce::String& text);

/** The normalised value (0..1, out-of-range numbers clamped) that a typed text means for p,
    read by the parameter's own text entry; nothing for an empty or blank text, for a choice
    name p does not have (any case), and for a word that p reads no differently from no text
    and that is not p's own text of a value (the parameter would read such junk as 0). */
[[nodiscard]] std::optional<float> readTypedValue (const juce::RangedAudioParameter& p, const juce::String& text);
} // namespace velmor::ui
