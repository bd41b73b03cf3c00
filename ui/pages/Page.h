// The base of the editor's five parameter pages, which the editor's tick refreshes while a page
// is visible, and the small functions that the pages and the main column share: parameter
// reads and one-gesture writes, the row of knobs, the page card, section headers and
// paragraphs.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velmor
{
class VelmorProcessor;
}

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

/** The parameter's raw value in real units; 0 for an unknown id. */
[[nodiscard]] float getParamValue (VelmorProcessor& processor, const juce::String& id);
/** The parameter object; null for an unknown id. */
[[nodiscard]] juce::RangedAudioParameter* getParam (VelmorProcessor& processor, const juce::String& id);
/** Writes a value in real units (snapped to the range) as one complete change gesture. */
void setParamWithGesture (juce::RangedAudioParameter* parameter, float value);

/** Lays knobs out in equal slots of row width / n (at most maxWidth), centred in the row,
    each 108 px high; a null entry keeps its slot empty. */
void layoutKnobRow (juce::Rectangle<int> row, const std::vector<juce::Component*>& knobs, int maxWidth);
/** The pages' dial size (62 px) and a repaint, for each knob. */
void setKnobDiameters (const std::vector<Knob*>& knobs);

/** A centred heading with a hairline on each side (none when the text leaves no room). */
void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
/** Word-wrapped text whose ink block (its glyphs' outlines, not their advance boxes) is placed
    in the area by the justification. */
void drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                    juce::Colour colour, juce::Justification justification);
} // namespace velmor::ui
