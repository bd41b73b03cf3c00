#include "ui/ValueEntry.h"

#include "ui/FinishedGesture.h"
#include "ui/VelmorLookAndFeel.h"

#include <cmath>

namespace velmor::ui
{
void showPopupMenu (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult,
                    int alignment, int minimumWidth)
{
    auto& lookAndFeel = target.getLookAndFeel(); // the first one set on it or a parent, else the default
    menu.setLookAndFeel (&lookAndFeel);

    auto options = juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (minimumWidth);

    if (auto* velmor = dynamic_cast<VelmorLookAndFeel*> (&lookAndFeel))
    {
        const int width = juce::roundToInt ((float) juce::jmax (minimumWidth, velmor->measurePopupItem (menu))
                                            * juce::Component::getApproximateScaleFactorForComponent (&target));
        auto area = target.getScreenBounds();
        const int x = alignment == 1 ? area.getCentreX() - width / 2 : area.getRight() - width;
        options = options.withTargetScreenArea (area.withX (x).withWidth (width));
    }

    menu.showMenuAsync (options, std::move (onResult));
}

ValueEntryField::ValueEntryField() = default;

ValueEntryField::~ValueEntryField()
{
    stopTimer();
}

void ValueEntryField::commit()
{
    stopTimer();
    if (onReturnKey)
        onReturnKey();
}

void ValueEntryField::inputAttemptWhenModal()
{
    // A press elsewhere: what was typed is committed, its undo entry made, and the press then
    // goes on to whatever was pressed (the framework delivers it once no field is modal).
    exitModalState (0);
    commit();
    commitFinishedGesture (*this);
}

void ValueEntryField::focusGained (FocusChangeType cause)
{
    stopTimer();
    juce::TextEditor::focusGained (cause);
}

void ValueEntryField::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    startTimer (focusLossMs);
}

void ValueEntryField::timerCallback()
{
    stopTimer();
    if (! hasKeyboardFocus (true))
        commit();
}

void openValueEntry (std::unique_ptr<juce::TextEditor>& out, juce::Component& parent, juce::Rectangle<int> bounds,
                     const juce::Font& font, const juce::String& text)
{
    auto editor = std::make_unique<ValueEntryField>();
    editor->getProperties().set ("valueEntry", true); // drawn as a pill by the look and feel
    parent.addAndMakeVisible (*editor);
    editor->setBounds (bounds);
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (4, 0);
    editor->setFont (font);
    // Selected once here: a focus that a host or a window manager takes away and gives back
    // around a press must not select it all again.
    editor->setSelectAllWhenFocused (false);
    editor->setText (text, false);
    editor->selectAll();
    out = std::move (editor); // an earlier field goes first, so that this one is the modal one
    out->enterModalState (false);
    if (out->isShowing()) // focus needs a window; a parent off screen shows nothing to type into
        out->grabKeyboardFocus();
}

void endValueEntry (juce::TextEditor& field)
{
    field.onReturnKey = nullptr;
    field.onEscapeKey = nullptr;
    field.onFocusLost = nullptr;
    field.exitModalState (0);
    // Let go of the keyboard now: a field removed with it would hand it to its parent, which
    // passes it up to the first control that takes it (in the standalone program a button of
    // the window, which Return would then press).
    field.giveAwayKeyboardFocus();
}

ValueEntryField* findOpenValueEntry (const juce::Component& root)
{
    // An open field is the modal component (another window's menu may lie above it).
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* field = dynamic_cast<ValueEntryField*> (modal.getModalComponent (i)); field != nullptr && root.isParentOf (field))
            return field;
    return nullptr;
}

std::optional<float> readTypedValue (const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto typed = text.trim();
    if (typed.isEmpty())
        return std::nullopt;

    float normalised = 0.0f;
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        const int index = choice->choices.indexOf (typed, true);
        if (index < 0)
            return std::nullopt;
        normalised = choice->convertTo0to1 ((float) index);
    }
    else
    {
        normalised = p.getValueForText (typed);
        // The number reading turns a word into what it makes of no text at all: a text without
        // a digit counts only when the parameter reads something else from it ("yes") or it is
        // the parameter's own text of that value ("Even", "Off").
        if (! typed.containsAnyOf ("0123456789") && normalised == p.getValueForText ({})
            && ! p.getText (normalised, 0).equalsIgnoreCase (typed))
            return std::nullopt;
    }

    if (std::isnan (normalised))
        return std::nullopt;
    return juce::jlimit (0.0f, 1.0f, normalised);
}
} // namespace velmor::ui
