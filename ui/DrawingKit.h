// Drawing functions shared by the editor's widgets, views and overlays: cards, panels, the
// top sheen, glow strokes, upper-case captions, the one-line help text, balanced paragraphs,
// frequency text and the minus sign. Message thread only; they restore what they change.
#pragma once

#include "ui/Colours.h"
#include "ui/Typefaces.h"

#include <juce_graphics/juce_graphics.h>

namespace velmor::ui
{

// A light edge along the top of a rounded shape; strength scales its alpha.
void drawTopSheen (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float strength);

// The floating card of overlays, pages, guidance and readouts.
void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float fillAlpha);

// The sunken frame of a picture.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize);

// A soft glow of stacked strokes whose widths follow a Gaussian profile (widest first), then
// the core stroke at width when drawCore is set.
void strokeGlowFill (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill,
                     float width, float glowSize, float glowAlpha, int layers, bool drawCore);
void strokeGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                 float width, float glowSize, float glowAlpha, int layers, bool drawCore);

// An upper-case caption in the medium face with wide letter spacing, and its width.
void drawCapsText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height);
[[nodiscard]] float capsTextWidth (const juce::String& text, float height);

// The editor's help line: a medium title, three spaces, then the text in the regular face,
// vertically centred in area and clipped to it. A text too long for one line at height is
// made smaller, down to the size at which two lines fill the area's height, and then goes onto
// two such lines (smaller still, down to helpLineSmallest, if it must); only a text that even
// two lines of the smallest size cannot hold is cut, with an ellipsis.
struct HelpLineLayout
{
    juce::TextLayout layout;
    float fontHeight = 0.0f; // the size it was laid out at
    bool cut = false;        // shortened with an ellipsis
};

// The smallest size of the help line: the editor's smallest text (its captions, 9.5 pt).
inline constexpr float helpLineSmallest = fontHeight::size9_5;

[[nodiscard]] HelpLineLayout layoutHelpLine (const juce::String& title, const juce::String& text,
                                             juce::Rectangle<float> area, float height,
                                             juce::Colour titleColour, juce::Colour textColour);
void drawHelpLine (juce::Graphics& g, const juce::String& title, const juce::String& text,
                   juce::Rectangle<float> area, float height,
                   juce::Colour titleColour, juce::Colour textColour);

// Lays text out at width with its lines about equally long (never more lines than at width).
void layoutBalanced (juce::TextLayout& out, const juce::AttributedString& text, float width);

// Word-wrapped text whose ink block (its glyphs' outlines, not their advance boxes) is placed
// in the area by the justification.
void drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                    juce::Colour colour, juce::Justification justification);

// "440 Hz", "1 kHz", "2.25 kHz", "15.5 kHz".
[[nodiscard]] juce::String formatFrequency (float hz);

// U+2212 MINUS SIGN, put in front of negative numbers instead of a hyphen.
[[nodiscard]] const juce::String& minusSign();

} // namespace velmor::ui
