/*
 * Ties five timing knobs and the Auto switch to their parameters, beside a picture of the
 * resulting motion. On the editor's tick, refresh works out a status number from the Auto
 * parameter and the engine's keyHolds flag, then checks the timing settings for a change. The
 * status line and the picture are repainted separately, so a key that starts or stops holding
 * redraws just the text.
 */
#include "ui/pages/TimingPage.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"

namespace velmor::ui
{
TimingPage::TimingPage (VelmorProcessor& p)
    : view (p),
      processor (p),
      autoSwitch (*getParam (p, ids::autotime), "Auto"),
      attackKnob (*getParam (p, ids::attack), "Attack", Knob::Polarity::unipolar),
      holdKnob (*getParam (p, ids::hold), "Hold", Knob::Polarity::unipolar),
      releaseKnob (*getParam (p, ids::release), "Release", Knob::Polarity::unipolar),
      smoothKnob (*getParam (p, ids::smooth), "Smooth", Knob::Polarity::unipolar),
      lookaheadKnob (*getParam (p, ids::lookahead), "Lookahead", Knob::Polarity::unipolar)
{
    addAndMakeVisible (view);
    addAndMakeVisible (autoSwitch);
    addAndMakeVisible (attackKnob);
    addAndMakeVisible (holdKnob);
    addAndMakeVisible (releaseKnob);
    addAndMakeVisible (smoothKnob);
    addAndMakeVisible (lookaheadKnob);
    setKnobDiameters ({ &attackKnob, &holdKnob, &releaseKnob, &smoothKnob, &lookaheadKnob });

    setHelp (autoSwitch, "Auto", "Hold and Release follow your key. While it holds, as a voice does through a phrase, the "
                                 "music keeps the room between the words; for short sounds like drums it comes back as "
                                 "fast as you set it.");
    setHelp (attackKnob, "Attack", "How fast the music gives way when the key comes in.");
    setHelp (holdKnob, "Hold", "How long the music keeps the room after the key stops. Bridges short gaps between words or hits.");
    setHelp (releaseKnob, "Release", "How fast the music comes back after the key stops.");
    setHelp (smoothKnob, "Smooth", "Rounds off the start and end of every movement, so nothing pumps.");
    setHelp (lookaheadKnob, "Lookahead", "Makes room a moment before the key arrives. Adds this much latency, which your DAW compensates.");

    // Redraws the picture without waiting for the tick. The painted record is left alone here, so
    // the next refresh may find the Auto change and repaint once more.
    autoSwitch.onChange = [this] (bool) { view.repaint(); };
}

TimingPage::~TimingPage() = default;

juce::String TimingPage::statusText() const
{
    // status is -1 until the first refresh; the clamp turns that into 0, the hand-set text.
    switch (juce::jlimit (0, 2, status))
    {
        case 1: return "Hold and Release follow your key.";
        case 2: return "Your key holds: the music keeps the room between its words.";
        default: return "Hold and Release are as you set them.";
    }
}

void TimingPage::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Centres the 28 px switch row, an 18 px gap and the 108 px knob row, 154 px in all. The five
    // slots reach their 112 px limit at a page width of 932; at 832 they are 92 px wide.
    const int a = (h - 154) / 2;
    view.setBounds (12, 12, 340, h - 24);
    autoSwitch.setBounds (380, a, 84, 28);
    statusBox = juce::Rectangle<int> (468, a, w - 492, 28).toFloat();
    layoutKnobRow ({ 360, a + 46, w - 372, 108 }, { &attackKnob, &holdKnob, &releaseKnob, &smoothKnob, &lookaheadKnob }, 112);
}

void TimingPage::paint (juce::Graphics& g)
{
    paintCard (g);
    g.setFont (makeFont (fontHeight::size12, regular));
    g.setColour (Palette::textDim);
    g.drawText (statusText(), statusBox, juce::Justification::centredLeft, true);
}

bool TimingPage::takePictureChange()
{
    // The values are compared exactly, without rounding, because they are settings and not
    // measured levels. keyHolds is left out, so it does not trigger a new simulation.
    const Shown shown { getParamValue (processor, ids::hold), getParamValue (processor, ids::attack),
                        getParamValue (processor, ids::release), getParamValue (processor, ids::smooth),
                        getParamValue (processor, ids::lookahead), getParamValue (processor, ids::autotime) > 0.5f };
    if (shown == painted)
        return false;
    // Recorded before the repaint happens, so a caller that gets true must repaint, or the picture
    // stays old until another setting moves.
    painted = shown;
    return true;
}

void TimingPage::refresh (double)
{
    // Auto is tested first: with it off the status is 0 whatever keyHolds says. With it on, 2
    // means the key holds and 1 that it does not.
    const int newStatus = getParamValue (processor, ids::autotime) <= 0.5f ? 0
                          : processor.engine.display.keyHolds.load (std::memory_order_relaxed) > 0.5f ? 2
                                                                                                       : 1;
    if (newStatus != status)
    {
        status = newStatus;
        // paint draws from the stored status and not from the parameter, so the text changes with
        // this repaint.
        repaint (statusBox.expanded (2.0f).toNearestInt());
    }

    // The picture re-simulates when it repaints.
    if (isShowing() && takePictureChange())
        view.repaint();
}
} // namespace velmor::ui
