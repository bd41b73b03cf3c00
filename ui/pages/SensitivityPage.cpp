/*
 * Ties the Start, Range, Softness and Curve knobs and the Auto switch to their parameters and
 * keeps help, status line and picture in step with them. On the editor's tick, refresh moves the
 * key dot on, hands the engine's automatic values to the knobs while Auto is on and repaints what
 * changed. Pressing Start or Range, grabbing in the picture or switching Auto off leads to
 * takeOverFromAuto, which writes those automatic values into the parameters.
 */
#include "ui/pages/SensitivityPage.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"

#include <cmath>
#include <limits>

namespace velmor::ui
{
namespace
{
const char* const kStartHelp = "The key level where Velmor starts to react. Quieter parts of the key are ignored.";
const char* const kRangeHelp = "How much louder than Start the key must get for the full effect. Short: on or off. Long: gradual.";
const char* const kStartAutoHelp = "Auto has put it where your key's quiet parts sit. Turn it to set it yourself; Auto then switches off.";
const char* const kRangeAutoHelp = "Auto has fitted it to how loud your key gets. Turn it to set it yourself; Auto then switches off.";

/** Quarter-dB steps, halves away from zero. */
int quarters (float db)
{
    // -30.1 dB becomes -120 and -30.2 dB becomes -121, so a level that wavers within one step
    // compares as equal and causes no repaint.
    return static_cast<int> (std::lround (db * 4.0f));
}
} // namespace

SensitivityPage::SensitivityPage (VelmorProcessor& p)
    : view (p),
      processor (p),
      autoSwitch (*getParam (p, ids::autosens), "Auto"),
      startKnob (*getParam (p, ids::threshold), "Start", Knob::Polarity::unipolar),
      rangeKnob (*getParam (p, ids::span), "Range", Knob::Polarity::unipolar),
      softnessKnob (*getParam (p, ids::softness), "Softness", Knob::Polarity::unipolar),
      curveKnob (*getParam (p, ids::bias), "Curve", Knob::Polarity::bipolar)
{
    addAndMakeVisible (view);
    addAndMakeVisible (autoSwitch);
    addAndMakeVisible (startKnob);
    addAndMakeVisible (rangeKnob);
    addAndMakeVisible (softnessKnob);
    addAndMakeVisible (curveKnob);
    setKnobDiameters ({ &startKnob, &rangeKnob, &softnessKnob, &curveKnob });

    setHelp (autoSwitch, "Auto", "Velmor follows your key's level, so a quiet key and a loud key get the same treatment. "
                                 "Turn Start or Range to set them yourself.");
    // Matches the initial autoShown of false. If the page opens with Auto on, the first refresh
    // sees the difference and puts in the Auto texts.
    setStartAndRangeHelp (false);
    setHelp (softnessKnob, "Softness", "How gently Velmor eases in and out around Start and the top of the Range.");
    setHelp (curveKnob, "Curve", "Early: reacts strongly as soon as the key passes Start. Late: waits until the key is loud.");

    startKnob.onMouseDown = [this] { takeOverFromAuto(); };
    rangeKnob.onMouseDown = [this] { takeOverFromAuto(); };
    view.onGrab = [this] { takeOverFromAuto(); };
    // Switching Auto off by hand keeps the Start and Range that Auto had found.
    autoSwitch.onClick = [this] (bool on)
    {
        // takeOverFromAuto returns at once when the parameter already reads off, so the values are
        // kept only if this callback runs while it still reads on.
        if (! on)
            takeOverFromAuto();
    };
}

SensitivityPage::~SensitivityPage() = default;

bool SensitivityPage::autoIsOn() const
{
    return getParamValue (processor, ids::autosens) > 0.5f;
}

void SensitivityPage::takeOverFromAuto()
{
    auto* autosens = getParam (processor, ids::autosens);
    if (autosens == nullptr || autosens->getValue() < 0.5f)
        return;
    const auto& display = processor.engine.display;
    // Start and Range are written before Auto goes off, so there is no moment with Auto off and
    // the old hand-set values still in the parameters.
    setParamWithGesture (getParam (processor, ids::threshold), display.autoStartShown.load (std::memory_order_relaxed));
    setParamWithGesture (getParam (processor, ids::span), display.autoRangeShown.load (std::memory_order_relaxed));
    setParamWithGesture (autosens, 0.0f);
}

void SensitivityPage::setStartAndRangeHelp (bool autoOn)
{
    setHelp (startKnob, "Start", autoOn ? kStartAutoHelp : kStartHelp);
    setHelp (rangeKnob, "Range", autoOn ? kRangeAutoHelp : kRangeHelp);
}

juce::String SensitivityPage::statusText() const
{
    return autoIsOn() ? "Start and Range follow your key's level." : "Start and Range are set by hand.";
}

void SensitivityPage::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Centres a block 154 px high: the 28 px switch row, an 18 px gap and the 108 px knob row. At
    // a height of 220, a is 33 and the knobs run from 79 to 187.
    const int a = (h - 154) / 2;
    view.setBounds (12, 12, 352, h - 24);
    autoSwitch.setBounds (400, a, 84, 28);
    statusBox = juce::Rectangle<int> (488, a, w - 512, 28).toFloat();
    layoutKnobRow ({ 380, a + 46, w - 392, 108 }, { &startKnob, &rangeKnob, &softnessKnob, &curveKnob }, 112);
}

void SensitivityPage::paint (juce::Graphics& g)
{
    paintCard (g);
    g.setFont (makeFont (fontHeight::size12, regular));
    g.setColour (Palette::textDim);
    g.drawText (statusText(), statusBox, juce::Justification::centredLeft, true);
}

bool SensitivityPage::takePictureChange()
{
    const bool autoOn = autoIsOn();
    // A dot that is not drawn (below -83 dB) changes nothing in the picture.
    const int dot = view.keyDotIsDrawn() ? quarters (view.getKeyDotDb()) : std::numeric_limits<int>::min();
    // Softness and Curve are compared exactly, as they come straight from parameters; the three dB
    // values are rounded because they can follow a live level.
    const Shown shown { dot, quarters (view.currentStart()), quarters (view.currentRange()),
                        getParamValue (processor, ids::softness), getParamValue (processor, ids::bias), autoOn };
    if (shown == painted)
        return false;
    // Taking a change uses it up: a second call returns false, so whoever gets true has to repaint
    // the picture.
    painted = shown;
    return true;
}

void SensitivityPage::refresh (double dt)
{
    // Comes before the comparison below, so that the dot is compared at this tick's position.
    view.advanceKeyDot (dt);

    const bool autoOn = autoIsOn();
    const auto& display = processor.engine.display;
    startKnob.setShownValue (autoOn ? std::optional<float> (display.autoStartShown.load (std::memory_order_relaxed)) : std::nullopt);
    rangeKnob.setShownValue (autoOn ? std::optional<float> (display.autoRangeShown.load (std::memory_order_relaxed)) : std::nullopt);

    if (autoOn != autoShown)
    {
        autoShown = autoOn;
        repaint (statusBox.expanded (2.0f).toNearestInt());
        setStartAndRangeHelp (autoOn);
    }

    // isShowing is tested first, so a hidden page does not use up a change; it is still found on
    // the first tick after the page shows again.
    if (isShowing() && takePictureChange())
        view.repaint();
}
} // namespace velmor::ui
