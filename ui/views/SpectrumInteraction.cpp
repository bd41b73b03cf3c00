// The spectrum view as the editor of the working range: the geometry of the limit, fade-width
// and softness handles, the hit test, the mouse, wheel and key handlers and the inline value
// entry of a limit. Every change is one change gesture on its parameter: a drag's opens once
// the drag applies, so that a click (which pins a limit) sends the host nothing.
#include "ui/views/SpectrumView.h"

#include "engine/Curves.h"
#include "processor/ParameterText.h"
#include "ui/Typefaces.h"
#include "ui/FinishedGesture.h"
#include "ui/views/ViewParameters.h"
#include "ui/ValueEntry.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
// The range spans ten octaves, 20 Hz x 2^10 = 20480 Hz, which is why fadeEdgeX divides log2 (f /
// 20) by 10. The drag and the typed value are both clamped to it.
constexpr float lowestLimitHz = 20.0f;
constexpr float highestLimitHz = 20480.0f;
// Both factors are about a third of an octave (2^(1/3) is 1.26). Moving one limit stops it short
// of the other instead of pushing it: with the high limit at 1000 Hz the low one stops at 790 Hz.
constexpr float limitsApartBelow = 0.79f; // low <= 0.79 x high
constexpr float limitsApartAbove = 1.26f; // high >= 1.26 x low
} // namespace

//==============================================================================
SpectrumView::Side SpectrumView::activeSide() const noexcept
{
    // A drag outranks the pin and the pin outranks the hover, so a fade being dragged or pinned
    // stays the active one while the pointer crosses the other side.
    return dragSide != noSide ? dragSide : (pinnedSide != noSide ? pinnedSide : hoverSide);
}

// The side must be lowSide or highSide, since anything but lowSide gives a high parameter. The
// softness handle and the softness curve share the last line; fadeRegion would land there too, so
// the handlers exclude it before they change a value.
juce::RangedAudioParameter* SpectrumView::parameterOf (Side side, Grip grip) const noexcept
{
    if (grip == limitLine)
        return side == lowSide ? focusLo : focusHi;
    if (grip == fadeWidthHandle)
        return side == lowSide ? edgeLo : edgeHi;
    return side == lowSide ? smoothLo : smoothHi;
}

// The fade lies outside its limit: a low limit of 80 Hz with a width of 1 octave has its edge at
// 40 Hz, a tenth of the plot from the left. The result is not clamped, and 20 Hz with 3 octaves
// lands at 2.5 Hz, left of the plot, so callers clamp it where they need a visible position.
float SpectrumView::fadeEdgeX (Side side) const
{
    const float limit = getRealValue (*parameterOf (side, limitLine));
    const float width = getRealValue (*parameterOf (side, fadeWidthHandle));
    const float f = limit * std::exp2 (side == lowSide ? -width : width);
    return plotBounds.getX() + plotBounds.getWidth() * std::log2 (std::max (f, 1.0f) / 20.0f) / 10.0f;
}

juce::Point<float> SpectrumView::limitHandlePosition (Side side) const
{
    const auto& plot = plotBounds;
    // The handle stops 8 pixels inside either plot end, so it can stand beside its line when the
    // limit is at the end of the range.
    const float x = juce::jlimit (plot.getX() + 8.0f, plot.getRight() - 8.0f,
                                  frequencyToX (getRealValue (*parameterOf (side, limitLine))));
    return { x, plot.getBottom() - 16.0f };
}

juce::Point<float> SpectrumView::fadeHandlePosition (Side side) const
{
    const auto& plot = plotBounds;
    const float e = juce::jlimit (plot.getX(), plot.getRight(), fadeEdgeX (side));
    const float handle = limitHandlePosition (side).x;
    // The fade handle keeps at least 15 pixels from the limit handle, so that a fade of zero width
    // can still be grabbed. At a plot end the clamp below takes precedence over this gap.
    const float x = side == lowSide ? std::min (handle - 15.0f, e) : std::max (handle + 15.0f, e);
    return { juce::jlimit (plot.getX() + 6.0f, plot.getRight() - 6.0f, x), plot.getBottom() - 16.0f };
}

// u runs along the fade from 0 at its outer edge to 1 at the limit, on either side. The stored
// softness is a percentage and softStep takes 0 to 1. The curve's foot is the handle row, 16
// pixels above the plot's bottom, and its top is 26 pixels below the plot's top.
juce::Point<float> SpectrumView::softnessPointAt (Side side, float u) const
{
    const float xe = fadeEdgeX (side);
    const float xl = frequencyToX (getRealValue (*parameterOf (side, limitLine)));
    const float s = getRealValue (*parameterOf (side, softnessHandle)) / 100.0f;
    const float row = plotBounds.getBottom() - 16.0f, top = plotBounds.getY() + 26.0f;
    return { xe + u * (xl - xe), row - (row - top) * dsp::softStep (u, s) };
}

float SpectrumView::softnessHandleU (Side side) const
{
    // While the handle is dragged it stays where it was grabbed, under the pointer.
    if (dragSide == side && dragPart == softnessHandle)
        return softnessGrabPosition;

    // Three quarters along the fade, unless the handle, or its caption, would lie under a
    // control on the picture (the listen selector, for a soft high fade): then the highest
    // point further down the curve that is clear of them.
    const auto clear = [this, side] (float u)
    {
        // The test covers the whole square the pointer can grab plus the caption, not just the
        // centre point, because a child component on top would take the mouse events there.
        const auto p = softnessPointAt (side, u);
        const auto reach = juce::Rectangle<float> (2.0f * softnessHandleReach, 2.0f * softnessHandleReach).withCentre (p);
        const auto caption = handleCaptionBounds (side, p, softnessCaption);
        for (auto* child : getChildren())
            if (child->isVisible())
                if (const auto b = child->getBounds().toFloat(); b.intersects (reach) || b.intersects (caption))
                    return false;
        return true;
    };
    for (int k = 54; k >= 7; --k) // 0.75 down to about 0.1, in steps of 1/72
        if (const float u = (float) k / 72.0f; clear (u))
            return u;
    // No point is clear of the controls, so the handle takes its usual place, even if partly
    // covered.
    return 0.75f;
}

juce::Point<float> SpectrumView::softnessHandlePosition (Side side) const
{
    return softnessPointAt (side, softnessHandleU (side));
}

juce::Rectangle<float> SpectrumView::fadeRegionBounds (Side side) const
{
    const auto& plot = plotBounds;
    const float a = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (getRealValue (*parameterOf (side, limitLine))));
    const float b = juce::jlimit (plot.getX(), plot.getRight(), fadeEdgeX (side));
    const float top = plot.getY() + 26.0f;
    // The fade edge is left of the limit on the low side and right of it on the high side, so the
    // two are sorted. A zero width gives an empty rectangle, which findHandleAt widens before
    // testing.
    return juce::Rectangle<float>::leftTopRightBottom (std::min (a, b), top, std::max (a, b), plot.getBottom() - 16.0f);
}

// The order of the tests decides overlaps: the active side's fade and softness handles, then both
// limits, then the active side's curve, then its fade area. Only a limit can be hit while no side
// is active. A result of noSide means nothing was hit, and the fadeRegion that comes with it
// carries no meaning.
std::pair<SpectrumView::Side, SpectrumView::Grip> SpectrumView::findHandleAt (juce::Point<float> p) const
{
    const Side a = activeSide();
    const auto& plot = plotBounds;
    if (a != noSide)
    {
        if (p.getDistanceFrom (fadeHandlePosition (a)) <= 10.0f)
            return { a, fadeWidthHandle };
        // At 0.02 octave or less the fade is practically a vertical line with no curve to shape,
        // so the softness handle and curve cannot be hit.
        if (getRealValue (*parameterOf (a, fadeWidthHandle)) > 0.02f
            && p.getDistanceFrom (softnessHandlePosition (a)) <= softnessHandleReach)
            return { a, softnessHandle };
    }

    // The low side is tested first and wins where the two limits are within reach of the same
    // point.
    for (const auto side : { lowSide, highSide })
    {
        if (p.getDistanceFrom (limitHandlePosition (side)) <= 12.0f)
            return { side, limitLine };
        // The line is tested where it is drawn, clamped to the plot, while the limit handle is
        // inset by 8 pixels; at a plot end both places can be hit.
        const float x = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (getRealValue (*parameterOf (side, limitLine))));
        if (std::abs (p.x - x) <= 6.0f && p.y >= plot.getY() - 4.0f && p.y <= plot.getBottom())
            return { side, limitLine };
    }

    if (a == noSide)
        return { noSide, fadeRegion };

    if (getRealValue (*parameterOf (a, fadeWidthHandle)) > 0.02f)
    {
        const float xe = fadeEdgeX (a);
        const float xl = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (getRealValue (*parameterOf (a, limitLine))));
        const float s = getRealValue (*parameterOf (a, softnessHandle)) / 100.0f;
        const float row = plot.getBottom() - 16.0f, top = plot.getY() + 26.0f;
        // The distance is measured to 65 points along the curve rather than to the segments
        // between them. The curve is the one softnessPointAt gives, except that its limit end is
        // clamped to the plot.
        float nearest = 1.0e9f;
        for (int k = 0; k <= 64; ++k)
        {
            const float u = (float) k / 64.0f;
            const juce::Point<float> q { xe + u * (xl - xe), row - dsp::softStep (u, s) * (row - top) };
            nearest = std::min (nearest, p.getDistanceFrom (q));
        }
        if (nearest < 7.0f)
            return { a, softnessCurve };
    }
    // The margin lets the pointer leave the limit line for the fade's handles without losing the
    // hover that makes them reachable.
    if (fadeRegionBounds (a).expanded (14.0f, 10.0f).contains (p))
        return { a, fadeRegion };
    return { noSide, fadeRegion };
}

// The index is 0 for the low label and 1 for the high one, -1 for none. The small labels are grown
// by 4 pixels sideways and 5 up and down to be easier to hit.
int SpectrumView::findValueLabelAt (juce::Point<float> p) const
{
    for (int i = 0; i < 2; ++i)
    {
        const auto& r = valueLabelBounds[i];
        const juce::Rectangle<float> grown { r.getX() - 4.0f, r.getY() - 5.0f, r.getWidth() + 8.0f, r.getHeight() + 10.0f };
        if (p.x >= grown.getX() && p.x < grown.getRight() && p.y >= grown.getY() && p.y < grown.getBottom())
            return i;
    }
    return -1;
}

// Solves logit (v) = (1 + 3 x softness) x logit (m), the curve's height v at position m, for the
// softness. With m = 0.75 and v = 0.9 the logarithms are 2.197 and 1.099, their ratio is 2, and
// the softness is (2 - 1) / 3 = 0.33.
float SpectrumView::softnessForCurvePoint (float m, float v)
{
    m = juce::jlimit (0.02f, 0.98f, m);
    // At m = 0.5 the divisor log (1) is zero and each softness passes through the same point, so a
    // middle value is returned.
    if (std::abs (m - 0.5f) < 0.01f)
        return 0.5f;
    // Keeps the logarithm finite when the pointer is dragged past the foot or the top of the
    // curve.
    v = juce::jlimit (0.0001f, 0.9999f, v);
    const float softness = (std::log (v / (1.0f - v)) / std::log (m / (1.0f - m)) - 1.0f) / 3.0f;
    return juce::jlimit (0.0f, 1.0f, softness);
}

void SpectrumView::resetToDefault (juce::RangedAudioParameter& p)
{
    resetWithGesture (&p);
}

//==============================================================================
void SpectrumView::mouseMove (const juce::MouseEvent& e)
{
    mouseOver = true;
    lastMousePosition = e.position;
    // findHandleAt reads the hoverSide left by the previous event through activeSide, and that is
    // how a hover begun on a limit line carries over to its fade.
    std::tie (hoverSide, hoverPart) = findHandleAt (e.position);

    auto shape = juce::MouseCursor::NormalCursor;
    if (hoverPart == softnessHandle || hoverPart == softnessCurve)
        shape = juce::MouseCursor::UpDownResizeCursor;
    else if (hoverPart == limitLine || hoverPart == fadeWidthHandle)
        shape = juce::MouseCursor::LeftRightResizeCursor;
    else if (findValueLabelAt (e.position) >= 0)
        shape = juce::MouseCursor::IBeamCursor;
    setMouseCursor (shape);
    repaint();
}

// A pinned or dragged side stays active, since activeSide asks for those before the hover.
void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    hoverSide = noSide;
    hoverPart = fadeRegion;
    repaint();
}

void SpectrumView::mouseDown (const juce::MouseEvent& e)
{
    const auto [side, grip] = findHandleAt (e.position);
    // This must be read before dragSide and dragPart are set: from then on softnessHandleU returns
    // softnessGrabPosition, which still holds the value of an earlier grab.
    const float handleU = grip == softnessHandle ? softnessHandleU (side) : 0.75f; // where it sits before the grab
    dragSide = side;
    dragPart = grip;
    dragMoved = false;

    if (dragSide != noSide && dragPart != fadeRegion)
    {
        auto& p = *parameterOf (dragSide, dragPart);
        dragStartValue = getRealValue (p);
        softnessGrabPosition = handleU;
        if (dragPart == softnessCurve)
        {
            // The distance is negative on the high side, where the edge is right of the limit, so
            // the same division gives 0 at the edge and 1 at the limit for both sides.
            const float xe = fadeEdgeX (dragSide);
            const float xl = juce::jlimit (plotBounds.getX(), plotBounds.getRight(),
                                           frequencyToX (getRealValue (*parameterOf (dragSide, limitLine))));
            float d = xl - xe;
            if (std::abs (d) <= 1.0f)
                d = 1.0f;
            float grab = juce::jlimit (0.04f, 0.96f, (e.position.x - xe) / d);
            // At the middle every softness draws the same point: grab beside it instead.
            if (std::abs (grab - 0.5f) < 0.14f)
                grab = grab < 0.5f ? 0.36f : 0.64f;
            softnessGrabPosition = grab;
        }
        // Arming sends no change yet; mouseDrag opens the gesture after the pointer has really
        // moved, and mouseUp ends it in either case.
        gesture.arm ({ &p });
        return;
    }

    // A press inside the active fade area finds a side, so it leaves the pin alone.
    if (dragSide == noSide)
        pinnedSide = noSide; // a click on empty space closes a pinned fade detail
    dragSide = noSide;
    dragPart = fadeRegion;
    repaint();
}

void SpectrumView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragSide == noSide || dragPart == fadeRegion)
        return;

    const auto down = e.mouseDownPosition;
    // Small jitter during a click stays a click. Once set, dragMoved lasts until the next press,
    // so a drag can return to its starting point and restore the value.
    if (juce::roundToInt (e.position.getDistanceFrom (down)) > 2)
        dragMoved = true;
    if (! dragMoved)
        return;
    // Opened before the first setRealValue, so that the whole drag falls inside one gesture.
    gesture.open();

    // The pointer's movement since the press is what moves the value, so a handle grabbed beside
    // its line or centre does not jump to the pointer. With shift it counts a fifth, in whole
    // pixels.
    auto moved = e.position - down;
    if (e.mods.isShiftDown())
        moved = { 0.2f * (float) juce::roundToInt (moved.x), 0.2f * (float) juce::roundToInt (moved.y) };

    auto& p = *parameterOf (dragSide, dragPart);
    const auto& plot = plotBounds;
    if (dragPart == limitLine)
    {
        // The sum is made in pixels and then converted, so equal movements give equal musical
        // intervals wherever the limit stands.
        const float x = frequencyToX (dragStartValue) + moved.x;
        const float f = juce::jlimit (lowestLimitHz, highestLimitHz, xToFrequency (x));
        if (dragSide == lowSide)
            setRealValue (p, std::min (limitsApartBelow * getRealValue (*focusHi), f));
        else
            setRealValue (p, std::max (limitsApartAbove * getRealValue (*focusLo), f));
    }
    else if (dragPart == fadeWidthHandle)
    {
        // A tenth of the plot's width is one octave: on a plot 600 pixels wide, 90 pixels make 1.5
        // octaves. The lower bound of 1 avoids a division by zero before the view has a size.
        float octaves = moved.x / std::max (plot.getWidth() / 10.0f, 1.0f);
        if (dragSide == lowSide)
            octaves = -octaves; // dragging outward widens the fade
        setRealValue (p, juce::jlimit (0.0f, 3.0f, dragStartValue + octaves));
    }
    else
    {
        // The curve's height at the grab position when pressed, moved by the pointer.
        const float row = plot.getBottom() - 16.0f, top = plot.getY() + 26.0f;
        const float atPress = dsp::softStep (softnessGrabPosition, dragStartValue / 100.0f);
        // Screen y grows downward, so moving up raises v: 20 pixels on a curve 200 pixels tall add
        // 0.1. Left of the middle a higher point means a smaller softness, and
        // softnessForCurvePoint accounts for that by the sign of its divisor.
        const float v = atPress - moved.y / std::max (row - top, 1.0f);
        setRealValue (p, softnessForCurvePoint (softnessGrabPosition, v) * 100.0f);
    }
    lastMousePosition = e.position;
    repaint();
}

void SpectrumView::mouseUp (const juce::MouseEvent&)
{
    gesture.end();
    // A press on a limit that did not move is a click: it pins that side, or unpins it if it was
    // pinned. This has to come before dragSide is cleared below.
    if (dragSide != noSide && dragPart == limitLine && ! dragMoved)
        pinnedSide = pinnedSide == dragSide ? noSide : dragSide;
    dragSide = noSide;
    dragPart = fadeRegion;
    repaint();
}

void SpectrumView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (const int label = findValueLabelAt (e.position); label >= 0)
    {
        showValueEntry (label == 0 ? lowSide : highSide);
        return;
    }
    const auto [side, grip] = findHandleAt (e.position);
    if (side != noSide && grip != fadeRegion)
        resetToDefault (*parameterOf (side, grip));
}

void SpectrumView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Over empty space the wheel still adjusts the pinned side; with nothing pinned it does
    // nothing here.
    auto [side, grip] = findHandleAt (e.position);
    if (side == noSide)
        side = pinnedSide;
    if (side == noSide)
        return;

    // Sideways movement counts when there is no vertical one, as some systems turn a shifted wheel
    // into horizontal scrolling.
    float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return; // a wheel event without movement changes nothing

    if (e.mods.isShiftDown() || e.mods.isAltDown() || grip == softnessHandle || grip == softnessCurve)
    {
        auto& p = *parameterOf (side, softnessHandle);
        // Each wheel event is a gesture of its own. A delta of 0.25 changes the softness by 10
        // points, or the fade width below by 0.15 octave.
        writeRealValueAsGesture (&p, juce::jlimit (0.0f, 100.0f, getRealValue (p) + 40.0f * delta));
    }
    else
    {
        auto& p = *parameterOf (side, fadeWidthHandle);
        writeRealValueAsGesture (&p, juce::jlimit (0.0f, 3.0f, getRealValue (p) + 0.6f * delta));
    }
    repaint();
}

bool SpectrumView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape is consumed only when it closes a pin; otherwise false lets the key travel on to
    // other handlers.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && pinnedSide != noSide)
    {
        pinnedSide = noSide;
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
void SpectrumView::showValueEntry (Side side)
{
    // lowSide is index 0 and highSide index 1, the same numbering findValueLabelAt returns and the
    // editor's property stores.
    const auto& label = valueLabelBounds[side - 1];
    const auto& plot = plotBounds;
    const float room = std::max (plot.getWidth() - 4.0f, 0.0f);
    const float width = std::min (room, 84.0f);
    const float height = std::min (std::max ((float) getHeight() - plot.getY(), 0.0f), 22.0f);
    // The box is 84 by 22 pixels, centred on the label and pushed back inside the plot: a label
    // centred at 30 on a plot starting at 10 would give x = -12 and gets 12. In a view too small
    // for it the box shrinks.
    const float x = juce::jlimit (plot.getX() + 2.0f, plot.getX() + 2.0f + std::max (room - 84.0f, 0.0f),
                                  label.getCentreX() - 42.0f);
    const float yLow = std::min ((float) getHeight(), plot.getY());
    const float y = juce::jlimit (yLow, yLow + std::max ((float) getHeight() - plot.getY() - 22.0f, 0.0f),
                                  label.getCentreY() - 11.0f);
    const juce::Rectangle<int> box { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (width),
                                     juce::roundToInt (height) };

    auto& limit = *parameterOf (side, limitLine);
    const auto text = formatParameterValue (limit.getParameterID(), getRealValue (limit), true);
    openValueEntry (valueEditor, *this, box, makeFont (fontHeight::size11_5, medium, 0.0f, true), text);
    // The side travels with the editor, because the hover and the pin may change while the user
    // types.
    valueEditor->getProperties().set ("side", side - 1);
    valueEditor->onReturnKey = [this] { finishValueEntry (true); };
    valueEditor->onEscapeKey = [this] { finishValueEntry (false); };
    repaint();
}

void SpectrumView::finishValueEntry (bool commit)
{
    if (valueEditor == nullptr)
        return;
    auto* editor = valueEditor.get();
    // A missing return callback marks an entry that is already finished but still waits for its
    // deferred removal.
    if (! editor->onReturnKey)
        return; // finished already
    // Finished once: Return, Escape, a press elsewhere and a focus loss must not act again.
    endValueEntry (*editor);

    const Side side = (int) editor->getProperties()["side"] == 0 ? lowSide : highSide;
    auto& limit = *parameterOf (side, limitLine);
    // Junk and blank texts give nothing, and leave the limit as it is.
    if (const auto typed = commit ? readTypedValue (limit, editor->getText()) : std::nullopt; typed.has_value())
    {
        // The typed value arrives normalised from 0 to 1 and is turned back into Hz before
        // clamping. The same spacing as in a drag follows: 900 typed for the low limit with the
        // high one at 1000 gives 790.
        float value = juce::jlimit (lowestLimitHz, highestLimitHz, limit.getNormalisableRange().convertFrom0to1 (*typed));
        value = side == lowSide ? std::min (limitsApartBelow * getRealValue (*focusHi), value)
                          : std::max (limitsApartAbove * getRealValue (*focusLo), value);
        writeRealValueAsGesture (&limit, value);
        // Return is no mouse event: the window is told, so that the value gets its undo entry.
        noteFinishedGesture (*this);
    }

    // Removed one message later: this may run inside the editor's own callback. Only the
    // editor that was open now goes, never one opened since.
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<SpectrumView> (this), editor]
                                     {
                                         // The captured editor pointer is compared and not
                                         // dereferenced, so it does no harm if that editor is
                                         // gone. The view is checked first, as it may have been
                                         // deleted before the message arrived.
                                         if (view == nullptr || view->valueEditor.get() != editor)
                                             return;
                                         // Taken out of the member before it is destroyed: a
                                         // focus-loss callback during the destruction then finds
                                         // valueEditor null, and finishValueEntry returns at once.
                                         auto closing = std::move (view->valueEditor);
                                         closing.reset();
                                         view->repaint();
                                     });
}
} // namespace velmor::ui
