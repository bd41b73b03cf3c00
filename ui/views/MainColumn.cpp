/*
 * Shows how clearly the key comes through, with and without the effect, next to the Clarity ring
 * and the Max cut, Mix and Output knobs. On a tick, refresh smooths the engine's readings,
 * repaints the readout if they moved enough, feeds the ring and picks the sentence that explains
 * the result. The timers behind that sentence advance by dt, so nextExplanation has to run exactly
 * once per refresh, after the smoothing. A transition from 0 to 1 shrinks and moves the ring while
 * the knobs and readout fade out; a negative clarity stands for no reading throughout.
 */
#include "ui/views/MainColumn.h"

#include "engine/Curves.h"
#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"
#include "ui/ParameterAccess.h"
#include "ui/views/KeyScore.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr float kKnobDiameter = 54.0f;
// Clarity runs from 0 to 1, so this is 0.2 of a percentage point; the target below is compared in
// percent.
constexpr float kReadingThreshold = 0.002f;
constexpr float kTargetThreshold = 0.0001f;
// The three holds are in seconds, summed from the tick's dt.
constexpr double kAlreadyClearHold = 1.0;
constexpr double kShortfallHold = 2.0;
constexpr double kOutsideLimitsHold = 3.0;

float opacityFor (float transition) noexcept
{
    // Fades out well before the transition ends: 0.2 gives 0.56, and from about 0.455 on the
    // result is 0.
    return juce::jlimit (0.0f, 1.0f, 1.0f - 2.2f * transition);
}

float load (const std::atomic<float>& value) noexcept
{
    return value.load (std::memory_order_relaxed);
}
} // namespace

MainColumn::MainColumn (VelmorProcessor& p)
    : processor (p),
      depthKnob (*getParam (p, ids::depth), "Max cut", Knob::Polarity::unipolar),
      mixKnob (*getParam (p, ids::mix), "Mix", Knob::Polarity::unipolar),
      outputKnob (*getParam (p, ids::output), "Output", Knob::Polarity::bipolar)
{
    addAndMakeVisible (ring);
    addAndMakeVisible (depthKnob);
    addAndMakeVisible (mixKnob);
    addAndMakeVisible (outputKnob);
    for (auto* knob : { &depthKnob, &mixKnob, &outputKnob })
    {
        knob->preferredDiameter = kKnobDiameter;
        knob->repaint();
    }
    ring.setParameter (*getParam (p, ids::target), "Clarity", "%");

    setHelp (ring, "Clarity", "How clearly the key should come through the music. 80 % suits most voices; "
                              "100 % is as clear as possible: every cut Max cut allows.");
    setHelp (*this, "Key clarity", "How clearly the key comes through the music, with Velmor and without it. "
                                   "The fine mark is the clarity you ask for.");
    setHelp (depthKnob, "Max cut", "The most Velmor may turn any part of the music down. "
                                   "If the key doesn't reach the clarity you ask for, allow more.");
    setHelp (mixKnob, "Mix", "How much of Velmor's change you hear. At 50 % every cut is half as deep.");
    setHelp (outputKnob, "Output", "Volume after Velmor.");

    // Places the children at once, as setTransition does nothing while the value stays the same.
    updateLayout();
}

MainColumn::~MainColumn() = default;

float MainColumn::readoutOpacity() const noexcept
{
    return opacityFor (transition);
}

juce::Rectangle<int> MainColumn::readoutRepaintArea() const noexcept
{
    return readoutBox.expanded (4.0f).toNearestInt();
}

void MainColumn::setTransition (float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);
    // Compared with the last accepted value, so steps too small to count still add up until they
    // do.
    if (std::abs (t - transition) < 1.0e-4f)
        return;
    transition = t;
    updateLayout();
    repaint();
}

void MainColumn::resized()
{
    updateLayout();
}

void MainColumn::updateLayout()
{
    const float t = transition;
    // The ring's side goes from 220 px at t = 0 to about 183 px at t = 1, while its centre moves
    // from (560, 132) to (996, 124). Positions are fixed and do not depend on the column's size.
    const float s = (180.0f - 30.0f * t) * 220.0f / 180.0f;
    ring.setBounds (juce::Rectangle<float> (560.0f + 436.0f * t - s / 2.0f, 132.0f - 8.0f * t - s / 2.0f, s, s)
                        .toNearestInt());

    const float k = opacityFor (t);
    int i = 0;
    for (auto* knob : { &depthKnob, &mixKnob, &outputKnob })
    {
        // A fully faded knob is hidden and not just transparent, so it takes no clicks; hitTest
        // skips invisible children.
        knob->setVisible (k > 0.0f);
        knob->setAlpha (static_cast<float> (juce::roundToInt (k * 255.0f)) / 255.0f);
        // The knobs start at x = 704, 796 and 888, which leaves 8 px between them.
        knob->setBounds (704 + 92 * i++, 84, 84, 100);
    }
}

float MainColumn::smoothClarity (float shown, float reading, float c, float fallStep) noexcept
{
    // Written as a negated test because any comparison with NaN is false: NaN lands here along
    // with negative readings, and never enters the smoothing.
    if (! (reading >= 0.0f)) // none, or not a number
    {
        if (shown < 0.0f)
            return -1.0f;
        // Without a reading the shown value sinks in a straight line instead of vanishing, and
        // becomes -1 once it passes below 0.
        shown -= fallStep;
        return shown < 0.0f ? -1.0f : shown;
    }
    // The first reading after none is taken as it is; easing up from -1 would show values that
    // were never measured.
    if (shown < 0.0f)
        return reading;
    return shown + (reading - shown) * c;
}

void MainColumn::refresh (double dt)
{
    const auto& display = processor.engine.display;
    // Derived from dt so that the speed does not depend on the tick rate, with a time constant of
    // 0.13 s. At 30 ticks a second c is about 0.23, so 0.5 moves to about 0.59 towards a reading
    // of 0.9.
    const float c = static_cast<float> (1.0 - std::exp (-dt / 0.13));
    // A shown clarity of 1 takes about 0.83 s to sink to nothing.
    const float fall = static_cast<float> (1.2 * dt);
    clarityWithoutShown = smoothClarity (clarityWithoutShown, load (display.clarityWithout), c, fall);
    clarityWithShown = smoothClarity (clarityWithShown, load (display.clarityWith), c, fall);

    const bool readoutShows = readoutOpacity() > 0.0f;
    const float target = getParamValue (processor, ids::target);
    // Measured against what was last painted, not against the last tick, so a slow drift is
    // repainted once it has added up.
    if (std::abs (clarityWithoutShown - paintedWithout) > kReadingThreshold
        || std::abs (clarityWithShown - paintedWith) > kReadingThreshold
        || std::abs (target - paintedTarget) > kTargetThreshold)
    {
        // Recorded even while the readout is faded out. Nothing is lost, because setTransition
        // repaints the whole column on the way back.
        paintedWithout = clarityWithoutShown;
        paintedWith = clarityWithShown;
        paintedTarget = target;
        if (readoutShows)
            repaint (readoutRepaintArea());
    }

    const float depth = getParamValue (processor, ids::depth);
    // The deepest cut as a share of Max cut: 6 dB of 12 gives 0.5. The lower bound of 1 keeps the
    // division defined when Max cut is 0.
    ring.setCutLevel (load (display.deepestCutDb) / std::max (depth, 1.0f), dt);

    if (auto sentence = nextExplanation (dt); sentence != explanation)
    {
        explanation = sentence;
        if (readoutShows)
            repaint (readoutRepaintArea());
    }
}

// Picks the sentence for this tick, or an empty string, and moves the hold timers on. The timers
// make a condition last before it is spoken of, and separate on and off levels keep the text from
// flickering near a border.
juce::String MainColumn::nextExplanation (double dt)
{
    const auto& display = processor.engine.display;
    const float u = getParamValue (processor, ids::target) / 100.0f;
    juce::String sentence;

    // A target that rounds to 100 % has its own sentence, and the timers start again from zero
    // once it is lowered.
    if (u >= 0.9995f)
    {
        shortfallTime = 0.0;
        alreadyClearTime = 0.0;
        if (clarityWithShown >= 0.0f)
            sentence = "As clear as possible: every cut Max cut allows, wherever it helps.";
    }
    else if (clarityWithoutShown >= 0.0f && clarityWithShown >= 0.0f)
    {
        const auto percent = juce::String (juce::roundToInt (u * 100.0f)) + " %";

        // Below the hold the timer needs an unbroken run at or above the target; once full it
        // stays until clarity drops 0.02 under it. For a target of 80 %, it sets after 1 s at 80 %
        // or more and clears below 78 %.
        if (alreadyClearTime < kAlreadyClearHold)
            alreadyClearTime = clarityWithoutShown >= u ? alreadyClearTime + dt : 0.0;
        else if (clarityWithoutShown < u - 0.02f)
            alreadyClearTime = 0.0;

        // The same pattern for falling short: with a target of 80 %, it sets after 2 s below 77 %
        // and clears from 79 % up.
        if (shortfallTime < kShortfallHold)
            shortfallTime = clarityWithShown < u - 0.03f ? shortfallTime + dt : 0.0;
        else if (clarityWithShown >= u - 0.01f)
            shortfallTime = 0.0;

        const bool shortfall = shortfallTime >= kShortfallHold;
        const bool missed = load (display.targetMissed) > 0.5f;
        // The order decides which cause is named: being clear already wins over a shortfall, Max
        // cut over the general out-of-reach case, and a lowered Mix over the smoothing, which is
        // what remains.
        if (alreadyClearTime >= kAlreadyClearHold)
            sentence = "Already as clear as you ask without Velmor, so it holds back.";
        else if (shortfall && missed && load (display.limitIsMaxCut) > 0.5f)
            sentence = "Max cut is the limit here. Allow more to reach " + percent + ".";
        else if (shortfall && missed)
            sentence = "Out of reach here: a deeper cut wouldn't get to " + percent + ".";
        else if (shortfall && getParamValue (processor, ids::mix) < 99.5f)
            sentence = "Mix is below 100 %, so every cut is lighter than Clarity asks.";
        else if (shortfall)
            sentence = "Attack and Release smooth the cuts, so it lands a little under " + percent + ".";
    }
    else
    {
        // With either reading gone, the holds begin anew when the key returns.
        shortfallTime = 0.0;
        alreadyClearTime = 0.0;
    }

    // Called whatever was chosen above, because it advances its own timer; its sentence then
    // replaces the other one.
    if (bool below = false; keyOutsideLimits (dt, below))
        sentence = below ? "Your key is strongest below the low limit. Fit to the key, on the Frequencies page, moves the limits to it."
                         : "Your key is strongest above the high limit. Fit to the key, on the Frequencies page, moves the limits to it.";
    return sentence;
}

// Finds the band where the key is strongest and reports whether it has lain outside the frequency
// limits for 3 s. below is meaningful when the result is true: that requires counting in this same
// call, and counting and below are set together.
bool MainColumn::keyOutsideLimits (double dt, bool& below)
{
    const auto& display = processor.engine.display;
    bool counting = false;
    // Waits for 2 s of key history, so that the long-term levels have something to rest on.
    if (load (display.keyHistorySeconds) >= 2.0f && clarityWithoutShown >= 0.0f)
    {
        const int n = processor.engine.activeBands();
        float bestScore = -1.0e9f;
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (const float score = tiltedKeyScore (load (display.longTermKeyDb[i]), i); score > bestScore)
            {
                bestScore = score;
                best = i;
            }

        // A best score of -110 or less counts as no key at all, so near silence gives no advice.
        if (best >= 0 && bestScore > -110.0f)
        {
            const float f = dsp::bandCentreHz (best);
            const auto focus = readFocusShape (processor.parameters);
            // Outside means that the focus weighs the band at less than half, so a key on the soft
            // edge of a limit may still count as inside.
            counting = focus.weightAt (f) < 0.5f;
            below = f < focus.lo;
        }
    }
    // A single tick inside the limits sets the time back to 0.
    outsideLimitsTime = counting ? outsideLimitsTime + dt : 0.0;
    return outsideLimitsTime >= kOutsideLimitsHold;
}

// Claims just the visible controls and the readout, so that the mouse reaches whatever lies behind
// the empty parts of the column. The readout counts while it is more than half opaque, up to a
// transition of about 0.227, with a margin of 8 px.
bool MainColumn::hitTest (int x, int y)
{
    if (readoutOpacity() > 0.5f && readoutBox.expanded (8.0f).contains (static_cast<float> (x), static_cast<float> (y)))
        return true;
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y)
            && child->hitTest (x - child->getX(), y - child->getY()))
            return true;
    return false;
}

void MainColumn::paint (juce::Graphics& g)
{
    const float a = readoutOpacity();
    if (a <= 0.001f)
        return;
    // The readout is drawn by the column itself, so the fade goes into its colours; an alpha on
    // the component would fade the ring as well.
    const auto fade = [a] (juce::Colour c) { return c.withMultipliedAlpha (a); };
    const float x = readoutBox.getX(), y = readoutBox.getY(), w = readoutBox.getWidth(), h = readoutBox.getHeight();

    drawCapsText (g, "Key clarity", { x, y, w, 14.0f }, juce::Justification::centredLeft, fade (Palette::textDim),
                  fontHeight::size9_5);

    if (clarityWithShown < 0.0f)
    {
        drawParagraph (g, "Clarity shows here once the key plays.", { x, y + 32.0f, w, std::max (h - 32.0f, 0.0f) },
                       fontHeight::size12, fade (Palette::textDim), juce::Justification::topLeft);
        return;
    }

    drawClarityRow (g, "With Velmor", clarityWithShown, y + 40.0f, y + 56.0f, true);
    // The reading without the effect can be missing while the other is still sinking; it is then
    // drawn as 0.
    drawClarityRow (g, "Without", std::max (clarityWithoutShown, 0.0f), y + 86.0f, y + 102.0f, false);

    const float c = juce::jlimit (0.0f, 1.0f, getParamValue (processor, ids::target) / 100.0f);
    g.setColour (fade (Palette::text));
    // The target mark is centred on the upper track: 11 px from y + 51.5 has its middle at y + 57,
    // as has the 2 px track at y + 56. At 80 % of a 300 px width it stands 240 px in.
    g.fillRoundedRectangle (x + w * c - 0.75f, y + 51.5f, 1.5f, 11.0f, 0.75f);

    if (explanation.isNotEmpty())
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (4.1777344f);
        text.append (explanation, makeFont (fontHeight::size11_5, regular), fade (Palette::textMuted));
        juce::TextLayout layout;
        layoutBalanced (layout, text, w);
        layout.draw (g, { x, y + 112.0f, w, 40.0f });
    }
}

void MainColumn::drawClarityRow (juce::Graphics& g, const juce::String& label, float value, float labelCentreY,
                                 float trackTop, bool highlighted) const
{
    const float a = readoutOpacity();
    const auto fade = [a] (juce::Colour c) { return c.withMultipliedAlpha (a); };
    const float x = readoutBox.getX(), w = readoutBox.getWidth();
    const float v = juce::jlimit (0.0f, 1.0f, value);

    g.setFont (makeFont (fontHeight::size12, regular));
    g.setColour (fade (Palette::textMuted));
    g.drawText (label, juce::Rectangle<float> (x, labelCentreY - 9.0f, 150.0f, 18.0f), juce::Justification::centredLeft,
                false);

    const auto number = juce::String (juce::roundToInt (v * 100.0f));
    const auto numberFont = makeFont (fontHeight::size26, light, 0.0f, true);
    const auto percentFont = makeFont (fontHeight::size11, regular);
    const float percentWidth = percentFont.getStringWidthFloat ("%");
    // The number and the smaller percent sign share this baseline. Both are placed from the right
    // edge, the number ending 3 px before the sign, so the row stays right-aligned as digits come
    // and go.
    const int baseline = juce::roundToInt (labelCentreY + 7.0f);
    g.setFont (percentFont);
    g.drawSingleLineText ("%", juce::roundToInt (x + w - percentWidth), baseline);
    g.setFont (numberFont);
    g.setColour (fade (highlighted ? Palette::text : Palette::textMuted));
    g.drawSingleLineText (number, juce::roundToInt (x + w - percentWidth - 3.0f - numberFont.getStringWidthFloat (number)),
                          baseline);

    g.setColour (fade (juce::Colours::white.withAlpha (0.06f)));
    g.fillRoundedRectangle (x, trackTop, w, 2.0f, 1.0f);

    // Under half a pixel there is no bar to see, and the empty track stands alone.
    if (v * w <= 0.5f)
        return;
    if (highlighted)
    {
        // The gradient spans the whole track and not just the filled part, so a colour belongs to
        // a clarity: a bar at 50 % ends in the middle colour.
        juce::ColourGradient ramp (fade (accentRamp (0.0f)), x, trackTop, fade (accentRamp (1.0f)), x + w, trackTop, false);
        ramp.addColour (0.5, fade (accentRamp (0.5f)));
        g.setGradientFill (ramp);
    }
    else
    {
        g.setColour (fade (Palette::textMuted.withAlpha (0.45f)));
    }
    g.fillRoundedRectangle (x, trackTop, v * w, 2.0f, 1.0f);
}
} // namespace velmor::ui
