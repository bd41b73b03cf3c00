/*
 * Paints a help card in two columns over the dimmed editor and reports any press on it through
 * onClose. Each column is a rectangle used as a cursor: a drawing helper draws at its top and cuts
 * off the height it used, so the order of the calls is the order on the card. Body text is laid
 * out and measured anew on each paint, and what follows moves down with its real height.
 */
#include "ui/HelpOverlay.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/Typefaces.h"
#include "ui/Wordmark.h"

namespace velmor::ui
{
namespace
{
constexpr float bodyHeight = fontHeight::size12;
// In effect no limit: text wraps by width alone and its height is measured afterwards.
constexpr float maxLayoutHeight = 10000000.0f;

// The title is a literal, but the text is a juce::String because the second step's text is put
// together at run time from the host profile.
struct Step
{
    const char* title;
    juce::String text;
};

/** A term (medium, bright) and its text (regular, muted) as one run of text. */
juce::AttributedString termAndText (const juce::String& term, const juce::String& text)
{
    // Both parts go into one string, so wrapped lines run back under the term instead of forming a
    // column beside it.
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (term + "   ", makeFont (bodyHeight, medium), Palette::text);
    s.append (text, makeFont (bodyHeight, regular), Palette::textMuted);
    return s;
}

/** Laid out at width and tightened to its lines, as layoutHelpText does. */
juce::TextLayout tightLayout (const juce::AttributedString& s, float width)
{
    juce::TextLayout layout;
    layout.createLayout (s, width, maxLayoutHeight);
    // Callers use the layout's height to move their cursor, so it has to be the height of the
    // lines and not the limit passed in above.
    layout.recalculateSize();
    return layout;
}

/** Moves area's top down by up to amount, never past its bottom. */
void advance (juce::Rectangle<float>& area, float amount)
{
    // With 5 units left and an amount of 12, 5 are removed and the area ends up with height 0, not
    // below it.
    area.removeFromTop (juce::jmin (area.getHeight(), amount));
}
} // namespace

juce::String keyStepText (const HostProfile& profile)
{
    // The literal is wrapped in a juce::String so that + joins texts; two plain literals can't be
    // added.
    return juce::String (profile.isMusicHost ? "The voice, the kick or the lead." : "The dialogue or the voice-over.")
           + " " + profile.routeHint;
}

juce::TextLayout layoutHelpText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font, colour);
    return tightLayout (s, width);
}

void drawHelpHeading (juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& title)
{
    // A heading uses up 30 units, 22 for its line and 8 for the gap, or whatever is left in a
    // shorter area.
    const float h = juce::jmin (22.0f, area.getHeight());
    g.setFont (makeFont (fontHeight::size15, medium));
    g.setColour (Palette::text);
    g.drawText (title, area.withHeight (h), juce::Justification::centredLeft, false);
    advance (area, h);
    advance (area, 8.0f);
}

void drawHelpItem (juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& term,
                   const juce::String& text, juce::Colour dotColour)
{
    // The indent is limited to the area's width, so the width left for the text can't become
    // negative.
    const float d = juce::jmin (area.getWidth(), 22.0f);
    g.setColour (dotColour);
    // The dot's centre lies 4 to the right and 9 down, the same height as the middle of the
    // 18-unit number boxes in paint.
    g.fillEllipse (area.getX() + 4.0f - 3.5f, area.getY() + 9.0f - 3.5f, 7.0f, 7.0f);

    const auto layout = tightLayout (termAndText (term, text), area.getWidth() - d);
    layout.draw (g, { area.getX() + d, area.getY(), area.getWidth() - d, juce::jmax (layout.getHeight(), 0.0f) });
    advance (area, layout.getHeight() + 12.0f);
}

//==============================================================================
HelpOverlay::HelpOverlay (std::function<void()> close) : onClose (std::move (close)) {}

HelpOverlay::~HelpOverlay() = default;

void HelpOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onClose)
        onClose();
}

void HelpOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xd6020308u));
    // Integer division keeps the card on whole units: a width of 1120 gives x = 110. In a smaller
    // window the offsets turn negative and the card overhangs on both sides.
    const int cx = (getWidth() - 900) / 2, cy = (getHeight() - 560) / 2;
    const float x = static_cast<float> (cx), y = static_cast<float> (cy);
    drawCard (g, { x, y, 900.0f, 560.0f }, 22.0f, 1.0f);

    const auto logo = drawLogo (g, x + 44.0f, y + 34.0f, 32.0f);
    g.setFont (makeFont (bodyHeight, regular));
    g.setColour (Palette::textMuted);
    // The line of text is centred 19.098465 below the logo's top and reaches from 24 past the logo
    // to the card's inner right edge, 856 from its left.
    g.drawText ("Room to breathe for the part that matters.",
                juce::Rectangle<float> (logo.getRight() + 24.0f, logo.getY() + 19.098465f - 12.0f,
                                        x + 44.0f + 812.0f - logo.getRight() - 24.0f, 24.0f),
                juce::Justification::centredLeft, false);

    // Left column: getting started, and how it makes room.
    juce::Rectangle<float> left (x + 44.0f, y + 90.0f, 384.0f, 434.0f);
    // Margins and columns add up to the card's width: 44 + 384 + 44 + 384 + 44 = 900. Both columns
    // end at y + 524, just above the closing line at y + 526.
    drawHelpHeading (g, left, "Get started");
    const Step steps[] {
        { "Put Velmor on the music.", "The track that should make room: a pad, guitars, a beat, a music bed." },
        { "Choose the key.", keyStepText (getHostProfile()) },
        { "Set the clarity.", "Start at 80 %. The music gives way only where it covers the key, and only as much as it takes." },
    };
    for (int n = 1; n <= 3; ++n)
    {
        // The same indent as in drawHelpItem, so the texts of steps and items line up.
        const float d = juce::jmin (left.getWidth(), 22.0f);
        g.setFont (makeFont (bodyHeight, medium, 0.0f, true));
        g.setColour (Palette::accent);
        g.drawText (juce::String (n), juce::Rectangle<float> (left.getX(), left.getY(), d, 18.0f),
                    juce::Justification::centredLeft, false);
        const auto& step = steps[n - 1];
        const auto layout = tightLayout (termAndText (step.title, step.text), left.getWidth() - d);
        layout.draw (g, { left.getX() + d, left.getY(), left.getWidth() - d, layout.getHeight() });
        advance (left, layout.getHeight() + 12.0f);
    }
    // Together with the 12 after the last step this makes 26, the gap between the sections of the
    // right column.
    advance (left, 14.0f);
    drawHelpHeading (g, left, "How it makes room");
    drawHelpItem (g, left, "Clarity",
                  "How clearly the key should come through. Velmor cuts the music only where it covers the key, "
                  "and only as much as it takes. At 100 % it makes the key as clear as possible.",
                  Palette::accent);
    drawHelpItem (g, left, "Max cut",
                  "The most it may turn any part of the music down. If the key doesn't reach the clarity you ask "
                  "for, allow more.",
                  Palette::textMuted);

    // Right column: three headed paragraphs.
    juce::Rectangle<float> right (x + 472.0f, y + 90.0f, 384.0f, 434.0f);
    // These texts reach juce::String as const char*, which it expects to be plain ASCII; other
    // characters would need an explicit UTF-8 conversion.
    const std::pair<const char*, const char*> sections[] {
        { "Reading the picture",
          "The glowing shape is your music, lit like an aurora. The fine glowing line is the key. Where the music "
          "steps down, Velmor is making room right now: the faint line is where the music was, the bright edge "
          "under it where it is. Hover anywhere for exact numbers." },
        { "Fine-tune",
          "Sensitivity: when the key counts (Auto follows its level).  Timing: how fast the music gives way and "
          "comes back.  Frequencies: where Velmor works; you can also drag the limits (the rings on the picture's "
          "horizon).  Key: which parts of the key count.  Stereo: the centre and the sides." },
        { "Handy",
          "Hover anything to see what it does. Hold Shift for fine moves. Double-click a knob to reset it, or its "
          "value to type a new one. Listen to Change to hear only what Velmor takes away." },
    };
    for (std::size_t i = 0; i < std::size (sections); ++i)
    {
        drawHelpHeading (g, right, sections[i].first);
        const auto layout = layoutHelpText (sections[i].second, makeFont (bodyHeight, regular), Palette::textMuted,
                                            right.getWidth());
        // The limited height serves both drawing and advancing, so the cursor stops at the
        // column's end.
        const float h = juce::jmin (right.getHeight(), layout.getHeight());
        layout.draw (g, right.withHeight (h));
        advance (right, h);
        if (i + 1 < std::size (sections))
            advance (right, 26.0f);
    }

    g.setFont (makeFont (fontHeight::size11_5, regular));
    g.setColour (Palette::textDim);
    g.drawText ("Click anywhere to close", juce::Rectangle<float> (x + 44.0f, y + 526.0f, 812.0f, 14.0f),
                juce::Justification::centredRight, false);
}
} // namespace velmor::ui
