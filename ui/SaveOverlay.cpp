/*
 * Shows a card that asks for a name and reports the outcome through two callbacks. Return and the
 * Save button go through commit, which calls onSave and then onClose, while Escape, Cancel and a
 * press outside the card call onClose alone. resized places the card rectangle that paint and the
 * press test in mouseDown both rely on. saveUserPreset works apart from the component and returns
 * a notice text on failure.
 */
#include "ui/SaveOverlay.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/Typefaces.h"

namespace velmor::ui
{
SaveOverlay::SaveOverlay (const juce::String& initialName, std::function<void (const juce::String&)> save,
                          std::function<void()> close)
    : onSave (std::move (save)), onClose (std::move (close))
{
    addAndMakeVisible (nameField);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    saveButton.getProperties().set ("primary", true);

    nameField.setText (initialName, false);
    nameField.applyFontToAllText (makeFont (fontHeight::size13, regular));
    nameField.setIndents (12, 0);
    nameField.setJustification (juce::Justification::centredLeft);

    nameField.onReturnKey = [this] { commit(); };
    saveButton.onClick = [this] { commit(); };
    nameField.onEscapeKey = [this]
    {
        if (onClose)
            onClose();
    };
    // A copy of the handler: giving the field another onEscapeKey later leaves Cancel with this
    // one.
    cancelButton.onClick = nameField.onEscapeKey;
}

SaveOverlay::~SaveOverlay() = default;

void SaveOverlay::commit()
{
    const auto name = nameField.getText().trim();
    if (name.isNotEmpty() && onSave)
        onSave (name);
    // Closing does not depend on how the save went, since onSave returns nothing.
    if (onClose)
        onClose(); // an empty name closes without saving
}

void SaveOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The right and bottom edges count as outside: in a 1000 by 700 overlay the card holds x 290
    // to 709 and y 248 to 451.
    if (p.x >= card.getX() && p.y >= card.getY() && p.x < card.getRight() && p.y < card.getBottom())
        return;
    if (onClose)
        onClose();
}

void SaveOverlay::visibilityChanged()
{
    if (! isVisible())
        return;
    // Typing replaces the suggested name.
    if (nameField.isShowing())
        nameField.grabKeyboardFocus();
    // Runs even when the focus was not taken, as isShowing also needs every parent to be visible.
    nameField.selectAll();
}

void SaveOverlay::resized()
{
    card = { (getWidth() - 420) / 2, (getHeight() - 204) / 2, 420, 204 };
    nameField.setBounds (card.getX() + 28, card.getY() + 84, 364, 38);
    saveButton.setBounds (card.getX() + 288, card.getY() + 140, 104, 34);
    cancelButton.setBounds (card.getX() + 174, card.getY() + 140, 104, 34);
}

void SaveOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xcc020308u));
    const auto c = card.toFloat();
    drawCard (g, c, 20.0f, 1.0f);

    const float width = juce::jmax (c.getWidth() - 56.0f, 0.0f);
    const float inner = juce::jmax (c.getHeight() - 48.0f, 0.0f);
    // The title takes 30 of the 156 inner pixels and the hint the next 20, ending 74 below the
    // card's top, clear of the field at 84.
    const float t = juce::jmin (inner, 30.0f);
    g.setFont (makeFont (fontHeight::size20, light));
    g.setColour (Palette::text);
    g.drawText ("Save preset", juce::Rectangle<float> (c.getX() + 28.0f, c.getY() + 24.0f, width, t),
                juce::Justification::centredLeft, false);

    g.setFont (makeFont (fontHeight::size12, regular));
    g.setColour (Palette::textMuted);
    g.drawText ("It goes in Documents / Velmor / Presets.",
                juce::Rectangle<float> (c.getX() + 28.0f, c.getY() + 24.0f + t, width, juce::jmin (inner - t, 20.0f)),
                juce::Justification::centredLeft, true);
}

//==============================================================================
juce::String saveUserPreset (PresetManager& presets, const juce::String& name)
{
    // Checked first so that an unusable name gets its own message instead of the one for a failed
    // write.
    if (legalPresetName (name).isEmpty())
        return "The name has nothing left that a file name can hold. Use letters or digits.";
    if (! presets.savePreset (name))
        return "The preset file could not be written in Documents / Velmor / Presets.";
    return {};
}
} // namespace velmor::ui
