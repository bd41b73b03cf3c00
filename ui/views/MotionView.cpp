/*
 * Reads the timing parameters, runs them through the engine's envelope as one simulated key burst
 * and draws the result as a curve with two draggable marks. buildScenario makes the whole
 * simulation anew for each paint and each hit test, so the picture and the handle positions follow
 * the current parameter values without a cache to invalidate. The scenario is then handed to const
 * helpers that map time and cut to pixels through plot, which resized must have set first. A press
 * arms a gesture and stores the value at the grab, the first sideways movement opens the gesture,
 * and the release ends it.
 */
#include "ui/views/MotionView.h"

#include "engine/Curves.h"
#include "processor/ParameterText.h"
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
constexpr float kCutDepth = 0.86f;     // a full cut is drawn this far down the plot
constexpr float kAttackMark = 0.632f;  // 1 - 1/e
constexpr float kReleaseMark = 0.368f; // 1/e
constexpr float kLabelFontHeight = fontHeight::size10_5;
// Unlike a logarithm, asinh also takes 0 and negative times, which the lead-in before the key
// needs. 12 ms maps to 0.88, 120 ms to 3.0 and 1200 ms to 5.3, so far from 0 each tenfold time
// adds about 2.3.
constexpr float kTimeScaleMs = 12.0f;  // the time axis is asinh (t / 12 ms)
constexpr int kMaxSteps = 3000;
constexpr float kHeldLabelLevel = 0.6f; // "A held key" goes beside the curve where it still holds this much
constexpr float kLabelClearance = 2.0f; // room the held-key label keeps from curves and other texts

const char* const kHeldKeyText = "A held key";

juce::Font labelFont() { return makeFont (kLabelFontHeight, regular, 0.0f, true); }
juce::Font plainFont() { return makeFont (kLabelFontHeight, regular); }

/** The two-stage envelope of a key gate (open while 0 <= t + lookahead < burst) over the
    scenario's steps, with the engine's coefficients and its own envelope step. */
std::vector<float> runBurst (const MotionScenario& s, float lookaheadMs, float attackMs, float releaseMs,
                             float holdMs, float smooth, int count)
{
    // Reads startMs, stepMs and burstMs from the scenario and not its samples, so buildScenario
    // can call this before samples exist. The step is passed in seconds while the other times stay
    // in ms.
    dsp::EnvelopeCoefficients c;
    dsp::computeEnvelopeCoefficients (c, attackMs, releaseMs, holdMs, smooth, s.stepMs / 1000.0f);
    // A negative count gives an empty result instead of wrapping to a huge size.
    std::vector<float> out (static_cast<std::size_t> (std::max (count, 0)));
    dsp::EnvelopeState e;
    for (int i = 0; i < count; ++i)
    {
        const float t = s.startMs + static_cast<float> (i) * s.stepMs;
        // Lookahead moves the gate earlier without changing its length: with a 100 ms burst and 10
        // ms lookahead it is open from -10 ms to just under 90 ms.
        const float gate = (t + lookaheadMs >= 0.0f && t + lookaheadMs < s.burstMs) ? 1.0f : 0.0f;
        // The state e carries over from step to step, so the samples have to be computed in time
        // order.
        out[static_cast<std::size_t> (i)] = dsp::stepEnvelope (e, gate, c.attack1, c.attack2, c.release1, c.release2, c.holdHops);
    }
    return out;
}

/** The cut at a time, between the two samples around it (the first or last sample outside
    the window). */
float cutAt (const MotionScenario& s, float ms)
{
    // Without this return, size() - 1 below would wrap around for an empty vector.
    if (s.samples.empty())
        return 0.0f;
    const float last = static_cast<float> (s.samples.size() - 1);
    // Clamping before the cast keeps the index from going negative. With a start of -20 ms and a
    // step of 0.5 ms, -9.75 ms gives position 20.5, halfway between samples 20 and 21.
    const float position = juce::jlimit (0.0f, last, (ms - s.startMs) / s.stepMs);
    const auto i = static_cast<std::size_t> (position);
    // At the last sample both neighbours are the same one, so nothing is read past the end.
    const auto next = std::min (i + 1, s.samples.size() - 1);
    return s.samples[i] + (s.samples[next] - s.samples[i]) * (position - static_cast<float> (i));
}

/** Time of sample i as the picture draws it. */
float drawnTime (const MotionScenario& s, std::size_t i)
{
    // Spreads the samples evenly over the span so that the last one lands exactly on the window's
    // end, even when rounding the count down left the final step short of it. Counting at least
    // two samples avoids a division by zero for a single one.
    const auto n = s.samples.size();
    return s.startMs + static_cast<float> (i) * s.spanMs / static_cast<float> (std::max<std::size_t> (n, 2) - 1);
}

// The unit is written from 100 ms up, which keeps the crowded labels near 0 short: 20 gives "20",
// 200 gives "200 ms" and 5000 gives seconds.
juce::String gridLabel (int t)
{
    if (t == 0)
        return "0";
    if (t >= 1000)
        return formatNumber (t / 1000.0, 0) + " s";
    auto text = juce::String (std::abs (t));
    if (t < 0)
        text = minusSign() + text;
    if (t >= 100)
        text << " ms";
    return text;
}
} // namespace

juce::String formatTimeLabel (float ms)
{
    if (ms >= 1000.0f)
        return formatNumber (ms / 1000.0, 2) + " s";
    if (ms < 10.0f)
        return juce::String (ms, 1) + " ms";
    return formatNumber (ms, 0) + " ms";
}

// The parameter pointers are looked up once and belong to the processor's tree, so the view must
// not outlive the processor.
MotionView::MotionView (VelmorProcessor& processor)
{
    auto& tree = processor.parameters;
    attack = tree.getParameter (ids::attack);
    hold = tree.getParameter (ids::hold);
    release = tree.getParameter (ids::release);
    smooth = tree.getParameter (ids::smooth);
    lookahead = tree.getParameter (ids::lookahead);
    autotime = tree.getParameter (ids::autotime);
    setName ("Motion");
}

MotionView::~MotionView() = default;

bool MotionView::autoTimingIsOn() const
{
    // getValue is normalised to 0..1, so 0.5 separates off from on. A parameter that was not found
    // counts as off.
    return autotime != nullptr && autotime->getValue() >= 0.5f;
}

//==============================================================================
MotionScenario MotionView::buildScenario() const
{
    const float a = readRealValue (attack);
    const float h = readRealValue (hold);
    const float r = readRealValue (release);
    const float sm = readRealValue (smooth) / 100.0f;
    const float l = readRealValue (lookahead);

    // The fields build on each other and have to be filled in this order: burst, start, span,
    // step, samples. Traced with attack 10, hold 50, release 200, lookahead 10 and Auto timing
    // off: burst 100, lead-in 0.06 * 750 = 45, start -55, tail 890, span 1065 and step 0.355 ms.
    MotionScenario s;
    // Five attack times plus 50 ms give the cut time to build up before the key ends. The upper
    // limit takes over above an attack of 86 ms, and slower attacks then share the 480 ms key.
    s.burstMs = juce::jlimit (60.0f, 480.0f, 5.0f * a + 50.0f);
    const float leadIn = std::max ((s.burstMs + h + 3.0f * r) * 0.06f, 8.0f);
    s.startMs = -l - leadIn;
    const auto held = dsp::heldTiming (1.0f, r, h);
    // With Auto timing on, the window is sized by the held timing, because the dashed return that
    // simulate computes has to be shown in the same window.
    const float tail = autoTimingIsOn() ? held.releaseMs * 2.6f + held.holdMs : 4.2f * r + h;
    s.spanMs = juce::jlimit (100.0f, 6000.0f, tail + s.burstMs + 20.0f - s.startMs);
    // A longer span gets a coarser step instead of more samples: 6000 ms is stepped by 2 ms, 100
    // ms by about 0.033 ms.
    s.stepMs = std::max (s.spanMs / static_cast<float> (kMaxSteps), 0.02f);
    const int n = static_cast<int> (s.spanMs / s.stepMs) + 1;
    s.samples = runBurst (s, l, a, r, h, sm, n);

    // The marks: the first reach of 63.2 %, and the first fall to 36.8 % of the peak so far
    // once the key has ended, each where the curve crosses its level between two samples, so
    // that the handles sit on the curve however coarse the step. A mark never reached sits
    // where the times alone put it, on the curve at that time.
    bool attackFound = false, releaseFound = false;
    // The release level is a share of the peak reached, not of a full cut, since a slow attack may
    // not get all the way down within the key. A peak of 0.85 puts the level at about 0.313.
    float peak = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float t = s.startMs + static_cast<float> (i) * s.stepMs;
        const float v = s.samples[static_cast<std::size_t> (i)];
        peak = std::max (peak, v);
        // The share of the step back to where the curve met level, when it was on the other
        // side of it one sample before.
        const auto back = [&] (float level, bool wasOtherSide)
        {
            // Linear interpolation between the two samples: with previous 0.62, v 0.64 and level
            // 0.632 it goes back 0.008 / 0.02 = 0.4 of a step. On a falling curve both differences
            // are negative or zero above and negative below, so the share stays positive or zero.
            // Requiring the previous sample on the other side also rules out a zero divisor.
            return i > 0 && wasOtherSide ? (v - level) / (v - previous) * s.stepMs : 0.0f;
        };
        if (! attackFound && v >= kAttackMark)
        {
            s.attackMarkMs = t - back (kAttackMark, previous < kAttackMark);
            s.attackMarkCut = kAttackMark;
            attackFound = true;
        }
        const float releaseLevel = kReleaseMark * peak;
        // The key's end is tested on the same lookahead-shifted time as the gate in runBurst. If
        // the cut stayed at 0, the peak is 0 too and the mark falls on the first step after the
        // key.
        if (! releaseFound && s.burstMs <= t + l && v <= releaseLevel)
        {
            // Not back before the key has ended.
            s.releaseMarkMs = std::max (t - back (releaseLevel, previous > releaseLevel), std::min (t, s.burstMs - l));
            // Read from the curve instead of taken from releaseLevel, because the limit above may
            // have moved the mark away from the exact crossing.
            s.releaseMarkCut = cutAt (s, s.releaseMarkMs);
            releaseFound = true;
        }
        previous = v;
    }
    if (! attackFound)
    {
        // The times count from the gate's opening at -lookahead, hence the subtraction: attack 250
        // with lookahead 10 puts the mark at 240 ms. cutAt clamps to the window, so it still
        // returns a cut if that time lies beyond it.
        s.attackMarkMs = a - l;
        s.attackMarkCut = cutAt (s, s.attackMarkMs);
    }
    if (! releaseFound)
    {
        s.releaseMarkMs = s.burstMs - l + h + r;
        s.releaseMarkCut = cutAt (s, s.releaseMarkMs);
    }
    return s;
}

std::vector<float> MotionView::simulate (const MotionScenario& scenario) const
{
    if (! autoTimingIsOn() || scenario.samples.empty())
        return {};
    // A key that holds fully: the longest timing automatic timing can put in force.
    const auto held = dsp::heldTiming (1.0f, readRealValue (release), readRealValue (hold));
    // Uses the scenario's own sample count, so index i means the same drawn time in both curves.
    // Only release and hold differ from the run in buildScenario. The parameters are read again
    // here, so the scenario should come from the same settings.
    return runBurst (scenario, readRealValue (lookahead), readRealValue (attack), held.releaseMs,
                     held.holdMs, readRealValue (smooth) / 100.0f,
                     static_cast<int> (scenario.samples.size()));
}

float MotionView::timeToX (const MotionScenario& s, float ms) const noexcept
{
    // For a window from -55 to 1010 ms, the ends map to -2.23 and 5.13, so time 0 lies about 30 %
    // across the plot although just 5 % of the span comes before it. Times outside the window give
    // an x outside the plot, and the lower limit on the divisor covers a window of no length.
    const float from = std::asinh (s.startMs / kTimeScaleMs);
    const float to = std::asinh ((s.startMs + s.spanMs) / kTimeScaleMs);
    return plot.getX() + plot.getWidth() * (std::asinh (ms / kTimeScaleMs) - from) / std::max (to - from, 0.001f);
}

float MotionView::cutToY (float v) const noexcept
{
    // y grows with the cut, so code that asks for "at least this much cut" compares with >=. In a
    // plot 200 px high starting at 14, a cut of 0.5 lies at y = 100.
    return plot.getY() + kCutDepth * v * plot.getHeight();
}

juce::Point<float> MotionView::handlePosition (const MotionScenario& s, int handle) const
{
    if (handle == attackHandle)
        return { timeToX (s, s.attackMarkMs), cutToY (s.attackMarkCut) };
    // Whatever is not the attack handle gets the release position, none included, so callers check
    // for none themselves.
    return { timeToX (s, s.releaseMarkMs), cutToY (s.releaseMarkCut) };
}

int MotionView::findHandleAt (juce::Point<float> p) const
{
    // Runs a full simulation, so the handles are tested where the current parameters put them.
    // Where both are within reach, attack wins because it is tested first.
    const auto s = buildScenario();
    if (handlePosition (s, attackHandle).getDistanceFrom (p) < kHandleReach)
        return attackHandle;
    if (handlePosition (s, releaseHandle).getDistanceFrom (p) < kHandleReach)
        return releaseHandle;
    return none;
}

float MotionView::firstCrossingX (const MotionScenario& s, float y) const
{
    // Goes through the unthinned samples. paintLookahead uses the result as the right limit for
    // its text: left of this x the curve is still above y.
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        if (cutToY (s.samples[i]) >= y)
            return timeToX (s, drawnTime (s, i));
    return plot.getRight();
}

juce::String MotionView::handleLabel (int handle) const
{
    return handle == attackHandle ? "Attack " + formatTimeLabel (readRealValue (attack))
                                  : "Release " + formatTimeLabel (readRealValue (release));
}

bool MotionView::labelGoesRight (juce::Point<float> handleAt) const noexcept
{
    // Uses the offset and box width that drawHandle draws with, so the numbers must change
    // together. With the plot's right edge at 400, a handle at x = 295 still has its label on the
    // right and one at 296 has it on the left.
    return handleAt.x + 9.0f + 96.0f <= plot.getRight();
}

juce::Rectangle<float> MotionView::handleLabelArea (const MotionScenario& s, int handle) const
{
    const auto at = handlePosition (s, handle);
    // Measured with the font drawHandle uses and capped at its 96 px box. On the left the text
    // ends 8 px before the handle, just as the right-justified box in drawHandle does.
    const float width = std::min (labelFont().getStringWidthFloat (handleLabel (handle)), 96.0f);
    if (labelGoesRight (at))
        return { at.x + 9.0f, at.y - 6.0f, width, 12.0f };
    return { at.x - 8.0f - width, at.y - 6.0f, width, 12.0f };
}

juce::Path MotionView::heldCurve (const MotionScenario& s, const std::vector<float>& held,
                                  std::vector<juce::Point<float>>* points) const
{
    const float l = readRealValue (lookahead);
    std::size_t from = 0;
    // Skips the part while the key still plays, ending at the same shifted time at which runBurst
    // closes the gate. If no sample is that late, the path and the points stay empty.
    while (from < held.size() && drawnTime (s, from) < s.burstMs - l)
        ++from;
    return curveThrough (s, held, from, points);
}

juce::Rectangle<float> MotionView::heldKeyLabelBox (const MotionScenario& s, const std::vector<float>& held) const
{
    std::vector<juce::Point<float>> points;
    (void) heldCurve (s, held, &points);
    std::vector<juce::Point<float>> burst;
    (void) curveThrough (s, s.samples, 0, &burst);

    // What the label must keep clear of: both curves, the handles with their labels and the
    // key's caption.
    const float width = plainFont().getStringWidthFloat (kHeldKeyText) + 4.0f;
    const float keyX = timeToX (s, 0.0f);
    // The caption's position repeats the one in paint, and a change there has to be made here too
    // or the label may run into it.
    std::vector<juce::Rectangle<float>> texts { { keyX + 6.0f, plot.getBottom() - 18.0f, plainFont().getStringWidthFloat ("Key"), 12.0f } };
    for (const int handle : { attackHandle, releaseHandle })
    {
        texts.push_back (handleLabelArea (s, handle));
        texts.push_back (juce::Rectangle<float> (10.0f, 10.0f).withCentre (handlePosition (s, handle)));
    }
    const auto crosses = [] (const std::vector<juce::Point<float>>& line, juce::Rectangle<float> box)
    {
        // Starts at 1 because a segment needs two points; a line with fewer crosses nothing.
        for (std::size_t i = 1; i < line.size(); ++i)
            if (box.intersects (juce::Line<float> (line[i - 1], line[i])))
                return true;
        return false;
    };
    const auto fits = [&] (juce::Rectangle<float> box)
    {
        // A box that touches the right edge does not fit, while touching the top or bottom is
        // accepted. The clearance is added afterwards, so it applies to curves and texts but not
        // to the plot's edges.
        if (! (plot.getRight() > box.getRight()) || box.getY() < plot.getY() || box.getBottom() > plot.getBottom())
            return false;
        const auto room = box.expanded (kLabelClearance);
        return std::none_of (texts.begin(), texts.end(), [&room] (const auto& t) { return room.intersects (t); })
            && ! crosses (points, room) && ! crosses (burst, room);
    };

    // From the last point still at 60 % back along the curve.
    auto last = points.size();
    // Keeps overwriting last, so it ends at the latest such point. If none qualifies it stays at
    // points.size(), and the empty box returned below tells paint to leave the label out.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].y >= cutToY (kHeldLabelLevel))
            last = i;
    if (last == points.size())
        return {};
    const auto besidePoint = [width] (juce::Point<float> p) { return juce::Rectangle<float> (p.x + 8.0f, p.y - 6.0f, width, 12.0f); };
    // This first choice is tested against the right edge alone; the positions tried after it also
    // have to pass the clearance checks in fits.
    if (const auto box = besidePoint (points[last]); plot.getRight() > box.getRight())
        return box;
    // The decrement inside the condition lets an unsigned index run down to 0 inclusive without
    // wrapping, starting at last itself.
    for (auto i = last + 1; i-- > 0;)
        if (const auto box = besidePoint (points[i]); fits (box))
            return box;
    // A curve that comes back close to the right edge leaves no room beside it: under it,
    // else along the plot's bottom at its right end, the row of the key's caption.
    for (auto i = last + 1; i-- > 0;)
        if (const auto box = besidePoint (points[i]).translated (0.0f, 10.0f); fits (box))
            return box;
    if (const juce::Rectangle<float> box { plot.getRight() - 2.0f - width, plot.getBottom() - 18.0f, width, 12.0f }; fits (box))
        return box;
    return {};
}

std::pair<juce::String, juce::String> MotionView::getHelpText() const
{
    switch (hoveredHandle)
    {
        case attackHandle:
            return { "Attack", "How fast the music gives way when the key comes in. Drag sideways." };
        case releaseHandle:
            return { "Release", "How fast the music comes back after the key stops. Drag sideways." };
        default:
            break;
    }
    const juce::String lead ("The music's level while a burst of the key plays, worked out the way Velmor does it. ");
    if (autoTimingIsOn())
        return { "Timing", lead + "The dashed line is how it comes back after a key that held, like a voice through a phrase." };
    return { "Timing", lead + "The light above the line is the room it makes." };
}

//==============================================================================
void MotionView::resized()
{
    // A 400 x 200 view gives a plot of 364 x 158 at (18, 14). The 28 px left below it hold the
    // time labels that paintGrid draws 3 px under the plot. Negative sizes become 0 when the view
    // is smaller than its margins.
    plot = { 18.0f, 14.0f, std::max (static_cast<float> (getWidth()) - 36.0f, 0.0f),
             std::max (std::max (static_cast<float> (getHeight()) - 28.0f, 0.0f) - 14.0f, 0.0f) };
}

juce::Path MotionView::curveThrough (const MotionScenario& s, const std::vector<float>& values, std::size_t from,
                                     std::vector<juce::Point<float>>* points) const
{
    juce::Path path;
    const auto n = values.size();
    float lastX = 0.0f;
    for (std::size_t i = from; i < n; ++i)
    {
        const juce::Point<float> p { timeToX (s, drawnTime (s, i)), cutToY (values[i]) };
        const bool first = i == from;
        // Late samples crowd together on the compressed axis, so points closer than 0.4 px to the
        // last one kept are dropped: some 3000 samples across 364 px shrink to about 900 at most.
        // The last sample stays regardless, because paint closes its filled areas from the path's
        // end.
        if (! first && i + 1 != n && p.x < lastX + 0.4f)
            continue;
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        lastX = p.x;
        // Appends exactly the points that went into the path, so the label placement tests the
        // line as it is drawn. The vector is not cleared first.
        if (points != nullptr)
            points->push_back (p);
    }
    return path;
}

void MotionView::paintGrid (juce::Graphics& g, const MotionScenario& s) const
{
    const float y = plot.getY(), h = plot.getHeight();
    const auto font = labelFont();
    g.setFont (font);
    // Far to the left, so that the first label passes the spacing test.
    float previousRight = -1.0e9f;
    for (const int t : { -20, -10, 0, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000 })
    {
        const auto tf = static_cast<float> (t);
        if (tf < s.startMs || tf > s.startMs + s.spanMs)
            continue;
        const float lx = timeToX (s, tf);
        g.setColour (t == 0 ? Palette::line : Palette::hairline);
        g.fillRect (juce::Rectangle<float> (std::round (lx), y, 1.0f, h));

        const auto label = gridLabel (t);
        const float width = font.getStringWidthFloat (label);
        // The grid line is already drawn, so a crowded time loses just its text. previousRight
        // stays put for a skipped label, which leaves the room to the next one: after a label
        // ending at 106, the next may start at 114.
        if (lx - 0.5f * width < previousRight + 8.0f)
            continue;
        previousRight = lx + 0.5f * width;
        g.setColour (Palette::textDim);
        g.drawText (label, juce::Rectangle<float> (lx - 0.5f * width - 2.0f, y + h + 3.0f, width + 4.0f, 12.0f),
                    juce::Justification::centredTop, false);
    }
}

void MotionView::paintLookahead (juce::Graphics& g, const MotionScenario& s, float l) const
{
    const float x = plot.getX();
    const float k = plot.getY() + 0.42f * plot.getHeight();
    juce::Path arrow;
    // The arrow points from the moment the key is heard back to the moment the gate opens, which
    // is the time lookahead gains.
    arrow.addArrow ({ timeToX (s, 0.0f), k, timeToX (s, -l), k }, 1.0f, 5.0f, 5.0f);
    g.setColour (Palette::accent);
    g.fillPath (arrow);

    const auto font = plainFont();
    g.setFont (font);
    g.setColour (Palette::textDim);
    const auto value = formatTimeLabel (l);
    const auto oneLine = "Lookahead " + value;
    const float w1 = font.getStringWidthFloat (oneLine) + 4.0f;
    // The text's right limit is 6 px before the curve or 5 px before the arrow tip, whichever is
    // further left. The curve is probed 7 px above the arrow, just over the text's top edge,
    // because it comes down from above as the cut deepens.
    const float n = std::min (firstCrossingX (s, k - 7.0f) - 6.0f, timeToX (s, -l) - 5.0f);
    if (n - x > w1 + 2.0f)
    {
        g.drawText (oneLine, juce::Rectangle<float> (n - w1, k - 6.0f, w1, 12.0f), juce::Justification::centredRight, false);
        return;
    }
    // Too narrow for one line, the text is split around the arrow. The curve is now probed at the
    // upper line's top, 16 px above the arrow, where it passes earlier.
    const float m = std::min (firstCrossingX (s, k - 16.0f) - 6.0f, timeToX (s, -l) - 2.0f);
    const float wa = font.getStringWidthFloat ("Lookahead") + 4.0f;
    const float wb = font.getStringWidthFloat (value) + 4.0f;
    if (m - (x + 4.0f) > std::max (wa, wb))
    {
        g.drawText ("Lookahead", juce::Rectangle<float> (m - wa, k - 16.0f, wa, 12.0f), juce::Justification::centredRight, false);
        g.drawText (value, juce::Rectangle<float> (m - wb, k + 4.0f, wb, 12.0f), juce::Justification::centredRight, false);
    }
    else
    {
        // With no room for both lines the word is dropped and the value kept, starting at least 4
        // px inside the plot even if it then reaches the curve.
        g.drawText (value, juce::Rectangle<float> (std::max (m - std::max (wa, wb), x + 4.0f), k + 4.0f, wb, 12.0f),
                    juce::Justification::centredLeft, false);
    }
}

void MotionView::paint (juce::Graphics& g)
{
    const float y = plot.getY(), h = plot.getHeight();
    // One scenario serves the whole paint, so curve, grid, arrow and handles agree with each
    // other. Later steps draw over earlier ones, which puts the handles on top.
    const auto s = buildScenario();
    const float l = readRealValue (lookahead);
    drawPanel (g, getLocalBounds().toFloat(), 12.0f);
    paintGrid (g, s);

    // The cut, the area under it and the room above it.
    const auto curve = curveThrough (s, s.samples, 0, nullptr);
    if (! s.samples.empty())
    {
        // Both fills are closed from the curve's two ends, straight down to the plot's bottom for
        // the cut's area and straight up to its top for the room above it.
        const auto end = curve.getCurrentPosition();
        const float startX = timeToX (s, drawnTime (s, 0));
        juce::Path below (curve);
        below.lineTo (end.x, y + h);
        below.lineTo (startX, y + h);
        below.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Palette::iris.withAlpha (static_cast<juce::uint8> (0x3d)), 0.0f, y,
                                                Palette::iris.withAlpha (static_cast<juce::uint8> (0x08)), 0.0f, y + h, false));
        g.fillPath (below);

        juce::Path above (curve);
        above.lineTo (end.x, y);
        above.lineTo (startX, y);
        above.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Palette::violet.withAlpha (0.44f), 0.0f, y,
                                                Palette::indigo.withAlpha (static_cast<juce::uint8> (0x38)), 0.0f,
                                                y + kCutDepth * h, false));
        g.fillPath (above);

        strokeGlow (g, curve, Palette::text.withAlpha (static_cast<juce::uint8> (0xd9)), 1.5f, 2.625f, 0.12f, 6, true);
    }

    // The return after a key that held, from the end of the key on.
    const auto held = simulate (s);
    if (! held.empty())
    {
        juce::Path dashed;
        const float dashes[] = { 3.0f, 3.0f };
        // createDashedStroke produces the outline of the dashes, which is why the result is filled
        // and not stroked.
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, heldCurve (s, held, nullptr), dashes, 2);
        g.setColour (Palette::text.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillPath (dashed);

        if (const auto box = heldKeyLabelBox (s, held); ! box.isEmpty())
        {
            g.setFont (plainFont());
            g.setColour (Palette::textDim);
            g.drawText (kHeldKeyText, box, juce::Justification::centredLeft, false);
        }
    }

    // The key burst along the bottom.
    const float keyX = timeToX (s, 0.0f);
    g.setColour (Palette::textBright.withAlpha (static_cast<juce::uint8> (0xd9)));
    // The bar shows the key as it is heard, from 0 to burstMs without the lookahead shift, so the
    // cut can be seen starting before it.
    g.fillRoundedRectangle (keyX, y + h - 3.0f, timeToX (s, s.burstMs) - keyX, 2.5f, 1.2f);
    g.setColour (Palette::textBright.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.setFont (plainFont());
    g.drawText ("Key", juce::Rectangle<float> (keyX + 6.0f, y + h - 18.0f, 60.0f, 12.0f), juce::Justification::centredLeft, false);

    // Below this the label would round to "0.0 ms" and the arrow would have practically no length.
    if (l > 0.05f)
        paintLookahead (g, s, l);

    drawHandle (g, s, attackHandle);
    drawHandle (g, s, releaseHandle);
}

void MotionView::drawHandle (juce::Graphics& g, const MotionScenario& s, int handle) const
{
    const auto at = handlePosition (s, handle);
    // Checking the dragged handle as well keeps it lit when the pointer leaves the disc during a
    // drag.
    const bool highlighted = hoveredHandle == handle || draggedHandle == handle;
    drawHandleDisc (g, at, highlighted, Palette::text);

    g.setFont (labelFont());
    g.setColour (highlighted ? Palette::text : Palette::textMuted);
    const auto label = handleLabel (handle);
    if (labelGoesRight (at))
        g.drawText (label, juce::Rectangle<float> (at.x + 9.0f, at.y - 6.0f, 96.0f, 12.0f), juce::Justification::centredLeft, false);
    else
        g.drawText (label, juce::Rectangle<float> (at.x - 104.0f, at.y - 6.0f, 96.0f, 12.0f), juce::Justification::centredRight, false);
}

//==============================================================================
void MotionView::mouseMove (const juce::MouseEvent& e)
{
    const int handle = findHandleAt (e.position);
    if (handle == hoveredHandle)
        return;
    // Reached on a change of handle only, so moving the pointer within the same state costs a hit
    // test but no repaint. getHelpText follows this field too.
    hoveredHandle = handle;
    setMouseCursor (handle == none ? juce::MouseCursor::NormalCursor : juce::MouseCursor::LeftRightResizeCursor);
    repaint();
}

void MotionView::mouseExit (const juce::MouseEvent&)
{
    hoveredHandle = none;
    repaint();
}

void MotionView::mouseDown (const juce::MouseEvent& e)
{
    draggedHandle = findHandleAt (e.position);
    // A press that misses both handles leaves p null, which also covers a parameter that was not
    // found.
    auto* p = draggedHandle == attackHandle ? attack : draggedHandle == releaseHandle ? release : nullptr;
    if (p != nullptr)
    {
        // Arming alone does not open the gesture; mouseDrag does that on the first sideways
        // movement, so a plain click changes no value.
        gesture.arm ({ p });
        valueAtGrab = readRealValue (p);
    }
    else
    {
        gesture.end();
    }
    repaint();
}

void MotionView::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedHandle == none)
        return;
    const int dx = e.getDistanceFromDragStartX();
    if (! gesture.opened())
    {
        // Zero distance is ignored just until the gesture is open. After that it has to be
        // written, so that dragging back to the start restores the value held at the grab.
        if (dx == 0)
            return;
        gesture.open();
    }
    const float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    // Each 60 px doubles or halves the value, or each 240 px with Shift: 10 ms dragged 90 px to
    // the right gives 10 * 2^1.5 = 28.3 ms. It is worked out from the grab value and the total
    // distance, so neither rounding nor the limits below build up over a drag.
    const float value = valueAtGrab * std::pow (2.0f, static_cast<float> (dx) * k / 60.0f);
    if (draggedHandle == attackHandle)
        writeRealValue (attack, juce::jlimit (0.1f, 250.0f, value));
    else
        writeRealValue (release, juce::jlimit (5.0f, 3000.0f, value));
    repaint();
}

void MotionView::mouseUp (const juce::MouseEvent&)
{
    gesture.end();
    draggedHandle = none;
    repaint();
}

void MotionView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE sends the double click after the second mouseUp, so the drag gesture has ended before
    // the parameter is reset.
    const int handle = findHandleAt (e.position);
    if (handle == attackHandle)
        resetWithGesture (attack);
    else if (handle == releaseHandle)
        resetWithGesture (release);
    repaint();
}
} // namespace velmor::ui
