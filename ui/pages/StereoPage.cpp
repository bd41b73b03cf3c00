/*
 * Binds the mode selector and the Mid and Side knobs to their parameters and explains the chosen
 * mode in a paragraph. The stereo parameter is the single source of the mode: paint reads it
 * afresh for the text, while refresh compares it with the last mode seen to decide when to dim the
 * knobs and repaint.
 */
#include "ui/pages/StereoPage.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"
#include "ui/Colours.h"
#include "ui/FontHeights.h"
#include "ui/Help.h"

namespace velmor::ui
{
StereoPage::StereoPage (VelmorProcessor& p)
    : processor (p),
      modeSelector (*getParam (p, ids::stereo), stereoModeChoices(), fontHeight::size12),
      midKnob (*getParam (p, ids::mid), "Mid", Knob::Polarity::unipolar),
      sideKnob (*getParam (p, ids::side), "Side", Knob::Polarity::unipolar)
{
    modeSelector.background = Palette::inset;
    addAndMakeVisible (modeSelector);
    addAndMakeVisible (midKnob);
    addAndMakeVisible (sideKnob);
    setKnobDiameters ({ &midKnob, &sideKnob });

    setHelp (midKnob, "Mid", "How much room the centre of the music makes.");
    setHelp (sideKnob, "Side", "How much room the sides of the music make. Lower it to keep the music wide.");
    // The names and texts are matched by position, in the same order as the mode numbers in
    // paragraphFor.
    modeSelector.setSegmentHelp ({ "Linked", "Mid / Side", "Left / Right" },
                                 { "Both sides of the music make the same room.",
                                   "Separate amounts for the centre of the music and its sides.",
                                   "The left side makes room for the key's left, the right side for its right." });
}

StereoPage::~StereoPage() = default;

juce::String StereoPage::paragraphFor (int mode)
{
    switch (mode)
    {
        case 0: return "Both sides of the music make the same room. Choose Mid / Side to keep the music wide while the centre makes room.";
        case 1: return "Set how much room the centre and the sides make. Lower Side to keep the music wide.";
        default: return "Each side makes room only for the key on that side. Good for parts panned left and right.";
    }
}

int StereoPage::currentMode() const
{
    // The parameter is read as a float; rounding keeps a value such as 0.9999 at mode 1, where a
    // plain cast would give 0.
    return juce::roundToInt (getParamValue (processor, ids::stereo));
}

void StereoPage::resized()
{
    // Centres the 108 px knob row; the left side hangs from the same a. At a height of 200, a is
    // 46, with the selector at 50 to 84 and the paragraph at 100 to 160.
    const int a = (getHeight() - 108) / 2;
    modeSelector.setBounds (28, a + 4, 372, 34);
    paragraphBox = juce::Rectangle<int> (32, a + 54, 364, 60).toFloat();
    layoutKnobRow ({ 452, a, getWidth() - 476, 108 }, { &midKnob, &sideKnob }, 124);
}

void StereoPage::paint (juce::Graphics& g)
{
    paintCard (g);
    drawParagraph (g, paragraphFor (currentMode()), paragraphBox, fontHeight::size12, Palette::textMuted,
                   juce::Justification::topLeft);
}

void StereoPage::refresh (double)
{
    const int mode = currentMode();
    const bool active = mode == 1; // the amounts count only in Mid / Side
    for (auto* knob : { &midKnob, &sideKnob })
        if (knob->active != active)
        {
            // Compared with the knob's own flag and not with shownMode, so a knob is repainted
            // only when its dimming really flips, as between modes 0 and 1 but not 0 and 2.
            knob->active = active;
            knob->repaint();
        }

    if (mode != shownMode)
    {
        // shownMode starts at -1, which is no listed mode, so the first refresh also lands here.
        shownMode = mode;
        repaint();
    }
}
} // namespace velmor::ui
