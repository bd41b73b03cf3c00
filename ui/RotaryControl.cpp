#include "ui/RotaryControl.h"

#include "ui/FinishedGesture.h"
#include "ui/RotaryDrawing.h"
#include "ui/ValueEntry.h"

namespace velmor::ui::rotary
{
void configure (juce::Slider& slider, int dragPixels)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setMouseDragSensitivity (dragPixels);
    // The last argument stops a modifier key from swapping the slider into velocity mode, which
    // would clash with Shift and Ctrl as the fine-drag keys.
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
    slider.setScrollWheelEnabled (true);
    slider.setPopupMenuEnabled (false);
    slider.setWantsKeyboardFocus (false);
}

void setResetValue (juce::Slider& slider, const juce::RangedAudioParameter& p)
{
    // The parameter holds its default as a proportion from 0 to 1, while the slider works in real
    // units, so it is clamped, converted and snapped first.
    slider.setDoubleClickReturnValue (true, p.getNormalisableRange().snapToLegalValue (
                                                p.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getDefaultValue()))),
                                      juce::ModifierKeys::altModifier);
}

bool isHeldByMouse (const juce::Component& c)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == &c && source.isDragging())
            return true;
    return false;
}

void press (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e)
{
    fineDrag.start (e.position);
    if (e.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier))
    {
        fineDrag.pressHandedOn = true;
        slider.juce::Slider::mouseDown (e);
    }
}

void drag (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e, float fineFactor)
{
    const auto moved = fineDrag.track (e, fineFactor);
    if (! fineDrag.pressHandedOn)
    {
        if (moved.position == fineDrag.pressPosition)
            return;
        // The slider measures the drag from the press, as if it had had the press then.
        fineDrag.pressHandedOn = true;
        slider.juce::Slider::mouseDown (moved.withNewPosition (fineDrag.pressPosition));
    }
    if (slider.isEnabled())
        slider.juce::Slider::mouseDrag (moved);
}

void release (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e)
{
    FineDrag::release (e);
    if (fineDrag.pressHandedOn)
        slider.juce::Slider::mouseUp (e);
    fineDrag.pressHandedOn = false;
    slider.repaint();
}

void followValue (juce::Slider& slider, AnimatedValue& animation, juce::uint32 lastWheelTime)
{
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    // The unsigned difference stays right when the millisecond counter wraps. The bound is strict:
    // 119 ms after a wheel step still jumps, 120 ms animates.
    if (! isHeldByMouse (slider) && juce::Time::getMillisecondCounter() - lastWheelTime > 119 && slider.isShowing())
        animation.animateTo (p);
    else
        animation.jumpTo (p);
}

void wheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& details,
            float fineFactor, juce::uint32& lastWheelTime)
{
    // Returns before the stamp, so the momentum tail of a trackpad does not prolong the time in
    // which followValue jumps.
    if (details.isInertial)
        return;
    auto scaled = details;
    if (e.mods.isShiftDown() || e.mods.isCtrlDown())
    {
        scaled.deltaX *= fineFactor;
        scaled.deltaY *= fineFactor;
    }
    // Stamped before the slider handles the event, so that a followValue run from the resulting
    // value change already sees this step.
    lastWheelTime = juce::Time::getMillisecondCounter();
    slider.juce::Slider::mouseWheelMove (e, scaled); // turns the slider or passes the event up
}

void showValueMenu (juce::Slider& slider, const juce::String& header, std::function<void (int)> onChoice)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (header);
    menu.addItem (1, juce::String (juce::CharPointer_UTF8 ("Type a value\xe2\x80\xa6")));
    menu.addItem (2, "Reset to default");
    showPopupMenu (menu, slider,
                   [target = juce::Component::SafePointer<juce::Slider> (&slider), choice = std::move (onChoice)] (int result)
                   {
                       if (target != nullptr && choice)
                           choice (result);
                   },
                   1, 0);
}

void setValueAsGesture (juce::Slider& slider, juce::RangedAudioParameter& p, double value)
{
    // The slider's range is the parameter's (the attachment set it), so the parameter's own
    // snapping tells whether anything would change; an unchanged value makes no empty gesture.
    const auto& range = p.getNormalisableRange();
    // Clamped in real units before snapping: with a range of 0 to 10 in steps of 0.5, 12 becomes
    // 10 and 3.3 becomes 3.5.
    const float snapped = range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) value));
    if (snapped == (float) slider.getValue())
        return;
    p.beginChangeGesture();
    // Synchronous, so the slider's listeners run before the gesture ends and the parameter change
    // falls inside it.
    slider.setValue (snapped, juce::sendNotificationSync);
    p.endChangeGesture();
    // A reset or a typed value may come from the keyboard or a menu, which the window's mouse
    // listener never sees.
    noteFinishedGesture (slider);
}

double valueFromText (const juce::Slider& slider, const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto normalised = readTypedValue (p, text);
    if (! normalised.has_value())
        return slider.getValue();
    return p.getNormalisableRange().snapToLegalValue (p.convertFrom0to1 (*normalised));
}

void wireValueEntry (juce::TextEditor& editor, std::function<void (bool)> finish)
{
    editor.onReturnKey = [finish] { finish (true); };
    editor.onEscapeKey = [finish] { finish (false); };
}

void finishValueEntry (juce::Slider& slider, juce::RangedAudioParameter* p, std::unique_ptr<juce::TextEditor>& entry, bool commit)
{
    if (entry == nullptr || ! entry->onReturnKey)
        return; // not open, or finished already

    // Finished once: Return, Escape, a press elsewhere and a focus loss must not act again.
    endValueEntry (*entry);
    if (commit && p != nullptr && readTypedValue (*p, entry->getText()).has_value())
        setValueAsGesture (slider, *p, valueFromText (slider, *p, entry->getText()));

    // Removed one message later: this may run inside the editor's own callback. Only the
    // editor that was open now goes, never one opened since.
    juce::MessageManager::callAsync ([owner = juce::Component::SafePointer<juce::Slider> (&slider), &entry, editor = entry.get()]
                                     {
                                         if (owner == nullptr || entry.get() != editor)
                                             return;
                                         auto closing = std::move (entry); // cleared first: its focus loss finds nothing
                                         closing.reset();
                                         owner->repaint();
                                     });
}
} // namespace velmor::ui::rotary
