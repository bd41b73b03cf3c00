/*
 * Draws a rotary dial and turns mouse input into changes of one parameter. Presses, drags, wheel
 * turns and typed text go through the shared rotary helpers to the slider, and the attachment
 * links the slider to the parameter. A shown value, while set, replaces the parameter's own in
 * paint alone; the slider keeps its value underneath. All geometry derives from getDiameter, so
 * dial, name, value text and entry box move together when the size changes. Callbacks that may
 * outlive the knob hold a SafePointer and do nothing once it is gone.
 */
#include "ui/Knob.h"

#include "processor/ParameterText.h"
#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/RotaryControl.h"
#include "ui/RotaryDrawing.h"
#include "ui/ValueEntry.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr float nameHeight = fontHeight::size9_5;
constexpr float valueHeight = fontHeight::size13;
// Handed to both drag and wheel, so fine adjustment has the same ratio in either.
constexpr float fineFactor = 0.2f;
} // namespace

// The attachment's constructor pushes the parameter's value into the slider, which already calls
// valueChanged. The members used on that path (parameter, animation, lastWheelTime) must therefore
// stay declared before attachment in the class.
Knob::Knob (juce::RangedAudioParameter& p, const juce::String& knobName, Polarity arcPolarity)
    : parameter (p),
      attachment (p, *this, nullptr),
      name (knobName),
      polarity (arcPolarity)
{
    rotary::configure (*this, 220);
    rotary::setResetValue (*this, p);
    setName (knobName);
    setTitle (knobName);
}

Knob::~Knob()
{
    // Removing a child component can call back into its parent, so the editor goes first, while
    // every other member still exists.
    entryEditor.reset();
}

// Keeps 3 px free at each side and 46 px of height for the texts. At 60 x 100 with a preferred 40
// the result is 40; at 60 x 70 it is 24; at a height of 46 or less it is 0, never negative.
float Knob::getDiameter() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    return juce::jmax (0.0f, juce::jmin (preferredDiameter, w - 6.0f, h - juce::jmin (h, 46.0f)));
}

juce::Rectangle<float> Knob::getDialBounds() const
{
    const float d = getDiameter();
    return { (float) getWidth() * 0.5f - d * 0.5f, 1.0f, d, d };
}

// With diameter 40 and height 100 the name fills y 50 to 64 and the value text 68 to 87. The
// name's height shrinks to 0 when the knob is too low for it.
juce::Rectangle<float> Knob::getNameBounds() const
{
    const float d = getDiameter(), h = (float) getHeight();
    return { 0.0f, d + 10.0f, (float) getWidth(), juce::jmin (juce::jmax (h - d - 10.0f, 0.0f), 14.0f) };
}

juce::Rectangle<float> Knob::getValueTextBounds() const
{
    return { 0.0f, getDiameter() + 28.0f, (float) getWidth(), 19.0f };
}

juce::Rectangle<float> Knob::getValueHotZone() const
{
    return getValueTextBounds().expanded (2.0f, 3.0f);
}

juce::Rectangle<int> Knob::getValueEntryBounds() const
{
    const float w = (float) getWidth(), d = getDiameter();
    // At 60 x 100 with a 54 px dial the box is 56 wide at x 2, and its top is held at 78, so it
    // ends exactly at 100.
    const float e = juce::jmin (84.0f, w - 4.0f);
    // Over the value text, but moved up as far as it takes to lie whole, border included, inside
    // the knob, which clips it: 100 high in the main column, 108 on the pages.
    const int y = juce::jmax (0, juce::jmin (juce::roundToInt (d + 26.5f), getHeight() - 22));
    return { juce::roundToInt ((w - e) * 0.5f), y, juce::roundToInt (e), 22 };
}

// A double-click on the value text gets here from the press and again from showValueEntry, so the
// hook must bear repeated calls if the shown value is still set.
void Knob::callPressHook()
{
    if (shownValue.has_value() && onMouseDown)
        onMouseDown();
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    overValueText = false;
    hovered = false;
    repaint();
}

void Knob::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);
    const bool inside = getValueHotZone().contains (e.position);
    // Repaints only when the pointer crosses the zone's edge, not on every move.
    if (inside != overValueText)
    {
        overValueText = inside;
        setMouseCursor (inside ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The menu returns before the hook and the press, so a right click starts no drag. Without a
    // helpTitle property the header is the name recased: "ATTACK" gives "Attack".
    if (e.mods.isRightButtonDown())
    {
        const auto title = getProperties()["helpTitle"].toString();
        const auto header = title.isNotEmpty() ? title : name.substring (0, 1).toUpperCase() + name.substring (1).toLowerCase();
        rotary::showValueMenu (*this, header, [safe = juce::Component::SafePointer<Knob> (this)] (int result)
                               {
                                   if (auto* knob = safe.getComponent())
                                       knob->handleMenuChoice (result);
                               });
        return;
    }

    callPressHook();
    rotary::press (*this, fineDrag, e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    rotary::drag (*this, fineDrag, e, fineFactor);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    rotary::release (*this, fineDrag, e);
}

// Away from the value text, or while inactive, an enabled knob falls back to the slider's own
// double-click, which goes to the return value.
void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (active && getValueHotZone().contains (e.position))
        showValueEntry();
    else if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    rotary::wheel (*this, e, wheel, fineFactor, lastWheelTime);
}

void Knob::valueChanged()
{
    rotary::followValue (*this, animation, lastWheelTime);
}

double Knob::getValueFromText (const juce::String& text)
{
    return rotary::valueFromText (*this, parameter, text);
}

// Overriding this and getValueFromText bypasses the conversion functions the attachment installs
// on the slider.
juce::String Knob::getTextFromValue (double value)
{
    return formatParameterValue (parameter.getParameterID(), (float) value, true);
}

void Knob::setShownValue (std::optional<float> v)
{
    if (v.has_value() && ! std::isfinite (*v))
        v.reset(); // nothing to show: the parameter's own value stands
    // A move from 3.00 to 3.04 is stored without a repaint; one from 3.00 to 3.10 repaints, as
    // does setting or clearing the value.
    const bool changed = v.has_value() != shownValue.has_value()
                         || (v.has_value() && std::abs (*v - *shownValue) > 0.05f);
    shownValue = v;
    if (changed)
        repaint();
}

void Knob::showValueEntry()
{
    callPressHook();
    openValueEntry (entryEditor, *this, getValueEntryBounds(), makeFont (valueHeight, FontFace::medium, 0.0f, true),
                    formatParameterValue (parameter.getParameterID(), (float) getValue(), true));
    // Relies on openValueEntry having filled entryEditor. The repaint below removes the painted
    // value from under the box.
    rotary::wireValueEntry (*entryEditor, [safe = juce::Component::SafePointer<Knob> (this)] (bool commit)
                            {
                                if (auto* knob = safe.getComponent())
                                    knob->finishValueEntry (commit);
                            });
    repaint();
}

void Knob::finishValueEntry (bool commit)
{
    rotary::finishValueEntry (*this, &parameter, entryEditor, commit);
}

void Knob::handleMenuChoice (int result)
{
    if (result == 1)
        showValueEntry();
    else if (result == 2)
        rotary::setValueAsGesture (*this, parameter, getDoubleClickReturnValue());
}

void Knob::paint (juce::Graphics& g)
{
    const float opacity = active ? 1.0f : 0.35f;
    // A held knob stays highlighted when a drag takes the pointer off it.
    const bool highlighted = active && (hovered || rotary::isHeldByMouse (*this));
    const bool shown = shownValue.has_value();
    const double s = shown ? (double) *shownValue : getValue();

    float t = 0.0f;
    if (! shown && animation.isAnimating())
    {
        t = juce::jlimit (0.0f, 1.0f, animation.getValue());
        // Painting drives the animation: each frame asks for the next until it ends. The value
        // text uses s, so it reads the final value while the pointer is still travelling.
        repaint();
    }
    else
    {
        t = juce::jlimit (0.0f, 1.0f, (float) valueToProportionOfLength (s));
    }
    const float angle = rotary::angleOf (t);

    const auto dial = getDialBounds();
    const float d = dial.getWidth(), r = d * 0.5f;
    const auto centre = dial.getCentre();

    const float v = juce::jlimit (1.7f, 2.4f, 0.036f * d);
    // Half the stroke is taken off so that the arc's outer edge meets the dial bounds.
    const float ra = r - v * 0.5f;
    g.setColour (oklch (0.29f, 0.045f, 285.0f, 0.62f * opacity));
    strokeArc (g, centre, ra, rotary::startAngle, rotary::endAngle, v);

    float arcStart = rotary::startAngle, rampEnd = t;
    if (polarity == Polarity::bipolar)
    {
        const float t0 = juce::jlimit (0.0f, 1.0f, (float) valueToProportionOfLength (getDoubleClickReturnValue()));
        arcStart = rotary::angleOf (t0);
        // The ramp runs over the travelled share of its own side. With the default at 0.2,
        // positions 0.6 and 0.1 both give 0.5. The 0.001 floor avoids dividing by zero when the
        // default sits at an end of the sweep.
        rampEnd = t >= t0 ? std::abs (t - t0) / juce::jmax (1.0f - t0, 0.001f)
                          : std::abs (t - t0) / juce::jmax (t0, 0.001f);
    }
    drawRampArc (g, centre, ra, arcStart, angle, v, opacity, shown, 3.5f, highlighted ? 0.34f : 0.2f, 0.0f, rampEnd);

    const float rf = r - juce::jmax (0.115f * d, 5.0f);
    drawKnobFace (g, juce::Rectangle<float> (2.0f * rf, 2.0f * rf).withCentre (centre), highlighted, opacity);

    const float ps = juce::jlimit (3.2f, 4.4f, 0.068f * d);
    const auto pointerColour = shown ? Palette::textMuted : oklch (0.985f, 0.015f, 304.0f, 1.0f);
    g.setColour (pointerColour.withAlpha ((highlighted ? 1.0f : 0.92f) * opacity));
    g.fillEllipse (juce::Rectangle<float> (ps, ps).withCentre (pointOnArc (centre, rf - juce::jmax (0.11f * d, 4.8f), angle)));

    const auto label = getNameBounds();
    drawCapsText (g, name, label, juce::Justification::centred,
                  (highlighted ? Palette::textMuted : Palette::textDim).withAlpha (opacity), nameHeight);

    if (activity > 0.01f)
    {
        // Measured with the same nameHeight as the drawn name, so the dot sits 6 px past its last
        // letter.
        const juce::Point<float> dot ((float) getWidth() * 0.5f + capsTextWidth (name, nameHeight) * 0.5f + 6.0f, label.getCentreY());
        g.setColour (Palette::accent.withAlpha (0.25f * activity));
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (dot));
        g.setColour (Palette::accent.withAlpha (activity));
        g.fillEllipse (juce::Rectangle<float> (3.5f, 3.5f).withCentre (dot));
    }

    // Must follow the dial, name and dot, which stay visible during typing; only the value text
    // and its outline are left out.
    if (entryEditor != nullptr)
        return;

    const auto text = getTextFromValue (s);
    const auto font = makeFont (valueHeight, FontFace::regular, 0.0f, true);
    const auto bounds = getValueTextBounds();
    if (overValueText && active)
    {
        // Leaves 8 px at each side of the text. The half-pixel offsets put the 1 px outline on
        // whole pixels.
        const float pw = font.getStringWidthFloat (text) + 16.0f;
        g.setColour (juce::Colours::white.withAlpha (18.0f / 255.0f));
        g.drawRoundedRectangle (bounds.getX() + (bounds.getWidth() - pw) * 0.5f + 0.5f, bounds.getY() + 0.5f,
                                juce::jmax (pw - 1.0f, 0.0f), 18.0f, 9.5f, 1.0f);
    }
    g.setFont (font);
    g.setColour ((shown ? Palette::textMuted : Palette::text).withAlpha ((highlighted ? 1.0f : 0.92f) * opacity));
    g.drawText (text, bounds, juce::Justification::centred, false);
}
} // namespace velmor::ui
