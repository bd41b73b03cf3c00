// The base of the editor's five parameter pages, which the editor's tick refreshes while a page
// is visible, and the small functions the pages share: one-gesture writes, the row of knobs,
// the page card and section headers. The parameter reads (getParam, getParamValue) are the
// editor's own (ParameterAccess.h), paragraphs the drawing kit's (drawParagraph).
#pragma once

#include "ui/DrawingKit.h"
#include "ui/ParameterAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velmor::ui
{
class Knob;

class Page : public juce::Component
{
public:
    /** The per-tick update of a visible page; dt is the tick's interval in seconds. It
        repaints only what changed since the page last painted it. */
    virtual void refresh (double dt) = 0;

protected:
    /** The page card over the whole page; every page's paint starts with it. */
    void paintCard (juce::Graphics& g) const;
};

/** Writes a value in real units (snapped to the range) as one complete change gesture. */
void setParamWithGesture (juce::RangedAudioParameter* parameter, float value);

/** Lays knobs out in equal slots of row width / n (at most maxWidth), centred in the row,
    each 108 px high; a null entry keeps its slot empty. */
void layoutKnobRow (juce::Rectangle<int> row, const std::vector<juce::Component*>& knobs, int maxWidth);
/** The pages' dial size (62 px) and a repaint, for each knob. */
void setKnobDiameters (const std::vector<Knob*>& knobs);

/** A centred heading with a hairline on each side (none when the text leaves no room). */
void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);} // namespace velmor::ui
