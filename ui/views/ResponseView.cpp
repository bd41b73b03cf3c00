/*
 * Draws the curve of effect strength against key level and turns mouse actions on it into
 * parameter changes. resized() sets the plot rectangle, and the conversions between dB, strength
 * and pixels all build on it, so painting, hit testing and dragging agree. Start and Range come
 * from the engine's display values while Auto is on and from the parameters otherwise. A drag runs
 * from mouseDown(), which arms the gesture, through the first real movement, which calls grab(),
 * to mouseUp(), which ends it. The key dot moves when advanceKeyDot() is called from outside.
 */
#include "ui/views/ResponseView.h"

#include "engine/Curves.h"
#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/views/HandleDisc.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr float kLowestDb = -84.0f;        // the level axis runs from here to 0 dB
constexpr float kLabelFontHeight = fontHeight::size10_5;
constexpr float kCaptionGap = 6.0f;        // the least room between "Full strength" and a label

juce::Font labelFont() { return makeFont (kLabelFontHeight, regular, 0.0f, true); }
juce::Font captionFont() { return makeFont (kLabelFontHeight, regular); }

/** A text in its box at a left or right justification, with the area its text takes up. */
PlacedText place (juce::String text, const juce::Font& font, juce::Rectangle<float> box, bool right)
{
    // Text wider than its box counts as filling it, so the area stays inside the box. With an 80
    // px box, 50 px of right-justified text takes up the box's last 50 px.
    const float width = std::min (font.getStringWidthFloat (text), box.getWidth());
    const auto area = right ? box.withLeft (box.getRight() - width) : box.withWidth (width);
    return { std::move (text), box, right ? juce::Justification::centredRight : juce::Justification::centredLeft, area };
}
} // namespace

juce::String formatSignedInteger (float v)
{
    // The sign comes from the rounded value, so -0.5 reads "−1" and -0.4 reads "0".
    const long long rounded = std::llround (v);
    // The value is negated before the conversion, so juce::String adds no hyphen of its own: -12.6
    // rounds to -13, the magnitude is "13", and the minus sign goes in front.
    const auto magnitude = juce::String (rounded < 0 ? -rounded : rounded);
    return rounded < 0 ? minusSign() + magnitude : magnitude;
}

ResponseView::ResponseView (VelmorProcessor& p) : processor (p)
{
    // getParameter() gives borrowed pointers, or null for an unknown ID. The parameters stay with
    // the processor, which has to outlive this view.
    auto& tree = processor.parameters;
    threshold = tree.getParameter (ids::threshold);
    span = tree.getParameter (ids::span);
    softness = tree.getParameter (ids::softness);
    bias = tree.getParameter (ids::bias);
    tilt = tree.getParameter (ids::tilt);
    focuslo = tree.getParameter (ids::focuslo);
    focushi = tree.getParameter (ids::focushi);
    edgelo = tree.getParameter (ids::edgelo);
    edgehi = tree.getParameter (ids::edgehi);
    smoothlo = tree.getParameter (ids::smoothlo);
    smoothhi = tree.getParameter (ids::smoothhi);
    autosens = tree.getParameter (ids::autosens);
    setName ("Sensitivity");
}

ResponseView::~ResponseView() = default;

//==============================================================================
bool ResponseView::autoIsOn() const
{
    // getValue() is the normalised 0..1 value, so a switch is on in the upper half.
    return autosens != nullptr && autosens->getValue() > 0.5f;
}

float ResponseView::currentStart() const
{
    // Relaxed order is enough here: the number itself is wanted, and no other data is reached
    // through it.
    return autoIsOn() ? processor.engine.display.autoStartShown.load (std::memory_order_relaxed)
                      : readRealValue (threshold);
}

float ResponseView::currentRange() const
{
    return autoIsOn() ? processor.engine.display.autoRangeShown.load (std::memory_order_relaxed)
                      : readRealValue (span);
}

float ResponseView::dbToX (float db) const noexcept
{
    // -84 dB falls on the left edge and 0 dB on the right. With the plot at x = 18 and 840 px
    // wide, -42 dB gives 18 + 840 * 42 / 84 = 438. Levels outside the axis are not clamped;
    // callers that need that do it themselves.
    return plot.getX() + plot.getWidth() * (db - kLowestDb) / -kLowestDb;
}

float ResponseView::xToDb (float x) const noexcept
{
    // The inverse of dbToX(). The floor of 1 px avoids a division by zero while the plot has no
    // width.
    return (x - plot.getX()) / std::max (plot.getWidth(), 1.0f) * -kLowestDb + kLowestDb;
}

float ResponseView::strengthToY (float strength) const noexcept
{
    return plot.getY() + plot.getHeight() - strength * plot.getHeight();
}

float ResponseView::curveStrength (float levelDb) const
{
    const float s = currentStart();
    const float r = currentRange();
    // Bias bends the curve through an exponent of 2^(-bias/100): 100 gives 0.5, 0 gives 1 and -100
    // gives 2. The limit holds it within that span.
    const float exponent = std::pow (2.0f, -juce::jlimit (-1.0f, 1.0f, readRealValue (bias) / 100.0f));
    // The level goes in as its position between Start and Full: with Start -50 and Range 20, -40
    // dB is 0.5. The least range of 0.5 dB keeps the divisor above zero.
    return dsp::sensitivityCurve ((levelDb - s) / std::max (r, 0.5f), readRealValue (softness) / 100.0f, exponent);
}

juce::Point<float> ResponseView::handlePosition (int handle) const
{
    const float s = currentStart();
    const float r = currentRange();
    switch (handle)
    {
        case start:
            return { dbToX (s), plot.getBottom() };
        case full:
        {
            const float f = s + r;
            // Full may lie above 0 dB, beyond the axis. The handle then stays at the right edge,
            // at the height the curve has there. With Start -10 and Range 24, Full is 14 dB, and
            // the handle sits at 0 dB on the strength for position 10/24 instead of on the top
            // line.
            return { dbToX (std::min (f, 0.0f)), f > 0.0f ? strengthToY (curveStrength (0.0f)) : strengthToY (1.0f) };
        }
        case curve:
            // Halfway between Start and Full, where a change of bias lifts or lowers the handle
            // along with the curve.
            return { dbToX (s + 0.5f * r), strengthToY (curveStrength (s + 0.5f * r)) };
        default:
            return {};
    }
}

int ResponseView::findHandleAt (juce::Point<float> p) const
{
    // The order is the reverse of the painting order in paint(), so where discs overlap, the one
    // on top is grabbed. The first match wins, even if a later handle is nearer.
    for (const int handle : { full, start, curve })
        if (handlePosition (handle).getDistanceFrom (p) < kHandleReach)
            return handle;
    return none;
}

PlacedText ResponseView::placeHandleLabel (int handle) const
{
    if (handle != start && handle != full)
        return {};
    const float s = currentStart();
    // The label gives the real value, even where the handle is held at the edge: Start -10 and
    // Range 24 read "Full 14".
    const auto text = handle == start ? "Start " + formatSignedInteger (s)
                                      : "Full " + formatSignedInteger (s + currentRange());
    const auto centre = handlePosition (handle);
    const float top = centre.y - (handle == start ? 18.0f : 16.0f);
    // The test is on the whole 80 px box, not on the text's width, so the side does not flip as
    // digits come and go. With the plot's left edge at 18, handles from x = 106 on have their
    // label at the left, ending 6 px before the centre.
    if (centre.x - 86.0f >= plot.getX() + 2.0f)
        return place (text, labelFont(), { centre.x - 86.0f, top, 80.0f, 12.0f }, true);
    return place (text, labelFont(), { centre.x + 10.0f, top, 80.0f, 12.0f }, false);
}

PlacedText ResponseView::placeFullStrengthCaption() const
{
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth();
    // The Curve handle has no label, so these two areas are all the caption has to avoid.
    const auto labels = { placeHandleLabel (full).textArea, placeHandleLabel (start).textArea };
    const auto clear = [&labels] (const PlacedText& caption)
    {
        // Widened sideways only: the gap matters between texts on one line. The caption spans y -
        // 15 to y - 3 and Full's label on the top line y - 16 to y - 4, so the two meet as soon as
        // they come close in x.
        const auto room = caption.textArea.expanded (kCaptionGap, 0.0f);
        return std::none_of (labels.begin(), labels.end(), [&room] (const auto& label) { return room.intersects (label); });
    };
    const juce::Rectangle<float> box { x + w - 122.0f, y - 15.0f, 120.0f, 12.0f };
    if (auto atRight = place ("Full strength", captionFont(), box, true); clear (atRight))
        return atRight;
    // On a narrow plot the caption could run past the right edge from here, so its end is checked
    // too.
    if (auto atLeft = place ("Full strength", captionFont(), box.withX (x + 2.0f), false);
        atLeft.textArea.getRight() <= x + w && clear (atLeft))
        return atLeft;
    return {};
}

std::pair<juce::String, juce::String> ResponseView::getHelpText() const
{
    switch (hoveredHandle)
    {
        case start:
            return { "Start", "The key level where Velmor starts to react. Drag sideways." };
        case full:
            return { "Full", "The key level where Velmor reaches full strength. Drag sideways." };
        case curve:
            return { "Curve", "Drag up to react early, down to wait until the key is loud." };
        default:
            return { "Sensitivity", "How strongly Velmor acts at each level of the key. The dot is the key "
                                    "right now. Scroll to change softness." };
    }
}

//==============================================================================
void ResponseView::advanceKeyDot (double dt)
{
    const auto& display = processor.engine.display;
    // The published count is limited to kBandCount, so the loop stays within the bands.
    const int bands = juce::jlimit (0, dsp::kBandCount, display.activeBandCount.load (std::memory_order_relaxed));
    const auto focus = readFocusShape (processor.parameters);
    const float tiltDb = readRealValue (tilt);

    float target = -150.0f;
    bool found = false;
    for (int i = 0; i < bands; ++i)
    {
        const float f = dsp::bandCentreHz (i);
        // Bands that the frequency limits weigh below one half have no say in the dot.
        if (focus.weightAt (f) < 0.5f)
            continue;
        // Tilt is in dB per octave around 1 kHz: with a tilt of 3, a band at 4 kHz gains 6 dB and
        // one at 500 Hz loses 3 dB. A NaN has to be dropped here, because once inside keyDotDb the
        // smoothing below would keep it for good.
        const float level = display.keyLevelDb[i].load (std::memory_order_relaxed) + tiltDb * std::log2 (f / 1000.0f);
        if (std::isnan (level)) // a reading that is not a number counts as none
            continue;
        // The first usable band replaces the -150 dB starting value, even with a lower level. If
        // no band is usable, -150 stays and the dot sinks until it is no longer drawn.
        target = found ? std::max (target, level) : level;
        found = true;
    }
    keyDotTargetDb = target;

    // The dot rises fast and falls slowly. The exponential makes the pace independent of the frame
    // rate: at dt = 1/60 s it covers about 43 % of the way up, or 6 % of the way down. A negative
    // dt counts as zero and moves nothing.
    const double tau = keyDotTargetDb > keyDotDb ? 0.03 : 0.25;
    keyDotDb += (keyDotTargetDb - keyDotDb) * static_cast<float> (1.0 - std::exp (-std::max (dt, 0.0) / tau));
}

//==============================================================================
void ResponseView::resized()
{
    // The margins hold what is drawn outside the plot: 26 px above for the captions, 28 px below
    // for the dB figures, and 18 px at the sides, half of a figure's 36 px box. A 400 x 200 view
    // gets a plot of 364 x 146.
    plot = { 18.0f, 26.0f, std::max (static_cast<float> (getWidth()) - 36.0f, 0.0f),
             std::max (static_cast<float> (getHeight()) - 54.0f, 0.0f) };
}

void ResponseView::paint (juce::Graphics& g)
{
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const bool autoOn = autoIsOn();
    drawPanel (g, getLocalBounds().toFloat(), 12.0f);

    // Grid: every 12 dB, with its level under it.
    g.setFont (labelFont());
    for (int level = -72; level <= 0; level += 12)
    {
        const float lx = dbToX (static_cast<float> (level));
        g.setColour (Palette::hairline);
        g.fillRect (juce::Rectangle<float> (std::round (lx), y, 1.0f, h));
        g.setColour (Palette::textDim);
        // The level is negated to print it without a hyphen, behind the same minus sign as in the
        // labels.
        g.drawText (level == 0 ? juce::String ("0 dB") : minusSign() + juce::String (-level),
                    juce::Rectangle<float> (lx - 18.0f, y + h + 3.0f, 36.0f, 12.0f), juce::Justification::centredTop, false);
    }

    // Strength 0 along the bottom, strength 1 along the top.
    g.setColour (Palette::line);
    g.fillRect (juce::Rectangle<float> (x, y + h - 1.0f, w, 1.0f));
    g.setColour (Palette::hairline);
    g.fillRect (juce::Rectangle<float> (x, y, w, 1.0f));

    if (const auto caption = placeFullStrengthCaption(); caption.text.isNotEmpty())
    {
        g.setColour (Palette::textDim);
        g.setFont (captionFont());
        g.drawText (caption.text, caption.box, caption.justification, false);
    }

    // The curve, one point per pixel column, and the area under it.
    juce::Path curvePath;
    float lastX = x;
    bool started = false;
    for (float px = x; px <= x + w + 0.5f; px += 1.0f)
    {
        const juce::Point<float> point { px, strengthToY (curveStrength (xToDb (px))) };
        if (started)
            curvePath.lineTo (point);
        else
            curvePath.startNewSubPath (point);
        started = true;
        lastX = px;
    }
    if (started)
    {
        // The fill works on a copy, closed along the bottom. The curve's own path stays open, so
        // the stroke below does not run around the area.
        juce::Path area (curvePath);
        // Straight down from the last point plotted, which need not be exactly at the plot's right
        // edge.
        area.lineTo (lastX, y + h);
        area.lineTo (x, y + h);
        area.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Palette::accent.withAlpha (static_cast<juce::uint8> (0x29)), 0.0f, y,
                                                Palette::accent.withAlpha (static_cast<juce::uint8> (0x05)), 0.0f, y + h, false));
        g.fillPath (area);

        const auto colour = autoOn ? Palette::accent.withAlpha (static_cast<juce::uint8> (0xbf)) : Palette::accent;
        strokeGlowFill (g, curvePath, juce::FillType (colour), 1.6f, 3.3f, 0.144f, 6, true);
    }

    // The key right now.
    if (keyDotIsDrawn())
    {
        // A key above 0 dB keeps its dot at the right edge. The left limit is not reached, as the
        // dot is hidden from -83 dB down.
        const float dx = juce::jlimit (x, x + w, dbToX (keyDotDb));
        const float dy = strengthToY (curveStrength (keyDotDb));
        g.setColour (Palette::hairline.withMultipliedAlpha (1.6f));
        g.fillRect (juce::Rectangle<float> (std::round (dx), y, 1.0f, h));
        g.setColour (Palette::textBright.withAlpha (static_cast<juce::uint8> (0x33)));
        g.fillEllipse (juce::Rectangle<float> (13.0f, 13.0f).withCentre ({ dx, dy }));
        g.setColour (Palette::textBright);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ dx, dy }));
    }

    // Full last, so it lies on top.
    drawHandle (g, curve);
    drawHandle (g, start);
    drawHandle (g, full);
}

void ResponseView::drawHandle (juce::Graphics& g, int handle) const
{
    const bool highlighted = hoveredHandle == handle || draggedHandle == handle;
    drawHandleDisc (g, handlePosition (handle), highlighted, autoIsOn() && ! highlighted ? Palette::textMuted : Palette::text);

    const auto label = placeHandleLabel (handle);
    if (label.text.isEmpty())
        return;
    g.setFont (labelFont());
    g.setColour (highlighted ? Palette::text : Palette::textMuted);
    g.drawText (label.text, label.box, label.justification, false);
}

//==============================================================================
void ResponseView::mouseMove (const juce::MouseEvent& e)
{
    const int handle = findHandleAt (e.position);
    if (handle == hoveredHandle)
        return;
    // Past this point the hover has changed. Moves within one handle return above and cost no
    // repaint.
    hoveredHandle = handle;
    setMouseCursor (handle == curve ? juce::MouseCursor::UpDownResizeCursor
                    : handle == none ? juce::MouseCursor::NormalCursor
                                     : juce::MouseCursor::LeftRightResizeCursor);
    repaint();
}

void ResponseView::mouseExit (const juce::MouseEvent&)
{
    hoveredHandle = none;
    repaint();
}

void ResponseView::mouseDown (const juce::MouseEvent& e)
{
    draggedHandle = findHandleAt (e.position);
    switch (draggedHandle)
    {
        // The armed list has to match what mouseDrag() writes for the handle: moving Start also
        // rewrites the span, while Full and Curve write one parameter.
        case start: gesture.arm ({ threshold, span }); break;
        case full: gesture.arm ({ span }); break;
        case curve: gesture.arm ({ bias }); break;
        default: gesture.end(); break;
    }
    repaint();
}

void ResponseView::grab()
{
    // A press alone leaves Auto and its values alone; the hand-over comes with the first
    // movement, so that a double-click while Auto is on changes nothing.
    if ((draggedHandle == start || draggedHandle == full) && autoIsOn() && onGrab)
        onGrab();
    // Read after onGrab(), so that values taken over from Auto are the drag's base. Reading them
    // earlier would make the curve jump to the old parameters. Curve needs no hand-over, since
    // bias comes from its parameter in either mode.
    startAtGrab = readRealValue (threshold);
    fullAtGrab = startAtGrab + readRealValue (span);
    biasAtGrab = readRealValue (bias);
    gesture.open();
}

void ResponseView::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedHandle == none)
        return;
    // Distances count from the press, not from the last event, so a drag past a limit and back
    // returns to the same value.
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    if (! gesture.opened())
    {
        // Movement across the handle's own direction does not open the gesture.
        if ((draggedHandle == curve ? dy : dx) == 0)
            return;
        grab();
    }

    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    // Pixels to dB on the plot's scale: at 840 px wide, 10 px are 1 dB, or 0.2 dB with Shift.
    const float db = static_cast<float> (dx) * k * -kLowestDb / std::max (plot.getWidth(), 1.0f);
    switch (draggedHandle)
    {
        case start:
        {
            float s = startAtGrab + db;
            s = s < -80.0f ? -80.0f : std::min (s, fullAtGrab - 1.0f);
            writeRealValue (threshold, s);
            // The span makes up for the move, so Full stays put: from Start -50 and Full -30, 10
            // dB to the right gives Start -40 and span 10. At the span's limit Full has to follow:
            // from -50 and -10, 20 dB to the left gives Start -70 and span 48, so Full lands on
            // -22.
            writeRealValue (span, juce::jlimit (1.0f, 48.0f, fullAtGrab - s));
            break;
        }
        case full:
        {
            // Full above 0 dB is drawn at the right edge: a drag to the left goes on from there,
            // so the handle stays under the pointer; a drag to the right from the real value.
            const float from = db < 0.0f ? std::min (fullAtGrab, 0.0f) : fullAtGrab;
            // With Start -10 and Full 14, a drag of -5 dB counts from 0 and gives a span of 5; a
            // drag of +2 dB counts from 14 and gives 26.
            writeRealValue (span, juce::jlimit (1.0f, 48.0f, from + db - readRealValue (threshold)));
            break;
        }
        case curve:
            // Screen y grows downwards, hence the minus: 25 px up adds 40 to the bias, or 8 with
            // Shift.
            writeRealValue (bias, juce::jlimit (-100.0f, 100.0f, biasAtGrab - static_cast<float> (dy) * k * 1.6f));
            break;
        default:
            break;
    }
    repaint();
}

void ResponseView::mouseUp (const juce::MouseEvent&)
{
    gesture.end();
    draggedHandle = none;
    repaint();
}

void ResponseView::mouseDoubleClick (const juce::MouseEvent& e)
{
    switch (findHandleAt (e.position))
    {
        case start:
            // While Auto is on, the handle shows the engine's value, so a reset of the parameter
            // behind it would change nothing in view.
            if (! autoIsOn())
                resetWithGesture (threshold);
            break;
        case full:
            if (! autoIsOn())
                resetWithGesture (span);
            break;
        case curve:
            resetWithGesture (bias);
            break;
        default:
            // Anywhere off the handles, the double-click resets what the wheel changes.
            resetWithGesture (softness);
            break;
    }
    repaint();
}

void ResponseView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A sideways delta counts when there is no vertical one, since some systems turn Shift-scroll
    // into horizontal scrolling.
    float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    // Undoes the system's reversed scrolling, so one direction of the wheel has one effect on
    // every setup.
    if (wheel.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return;
    // A delta of 0.25 adds 10 points of softness, held to 0..100.
    writeRealValueAsGesture (softness, juce::jlimit (0.0f, 100.0f, readRealValue (softness) + 40.0f * delta));
    repaint();
}
} // namespace velmor::ui
