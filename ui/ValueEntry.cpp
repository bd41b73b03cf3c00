#include "ui/ValueEntry.h"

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

void openValueEntry (std::unique_ptr<juce::TextEditor>& out, juce::Component& parent, juce::Rectangle<int> bounds,
                     const juce::Font& font, const juce::String& text)
{
    auto editor = std::make_unique<juce::TextEditor> (juce::String());
    editor->getProperties().set ("valueEntry", true); // drawn as a pill by the look and feel
    parent.addAndMakeVisible (*editor);
    editor->setBounds (bounds);
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (4, 0);
    editor->setFont (font);
    editor->setSelectAllWhenFocused (true);
    editor->setText (text, false);
    editor->selectAll();
    if (editor->isShowing()) // focus needs a window; a parent off screen shows nothing to type into
        editor->grabKeyboardFocus();
    out = std::move (editor);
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
