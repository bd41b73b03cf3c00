/*
 * Draws the arcs and the face of the rotary controls with stateless functions, so everything they
 * need comes in as arguments. strokeArc gives a plain arc in one colour, while drawRampArc builds
 * a coloured one from a glow, many short segments and two end dots. Both get their geometry from
 * arcPath, and pointOnArc uses the same angles, which is why the dots sit exactly on the ends of
 * the stroke.
 */
#include "ui/RotaryDrawing.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
juce::Path arcPath (juce::Point<float> c, float q, float from, float to)
{
    juce::Path p;
    // Ordering the angles lets callers pass an arc that runs backwards.
    p.addCentredArc (c.x, c.y, q, q, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
    return p;
}
} // namespace

juce::Point<float> pointOnArc (juce::Point<float> centre, float radius, float angle)
{
    // The cosine is subtracted because y grows downwards: with centre (50, 50) and radius 40,
    // angle 0 gives (50, 10) and pi / 2 gives (90, 50).
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> c, float q, float from, float to, float thickness)
{
    if (std::abs (to - from) < 0.001f)
        return;
    g.strokePath (arcPath (c, q, from, to),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Colour arcRampColour (bool inactive, float t)
{
    const auto colour = accentRamp (t, 1.0f);
    return inactive ? mixOklch (colour, Palette::textMuted, 0.65f) : colour;
}

void drawRampArc (juce::Graphics& g, juce::Point<float> c, float q, float from, float to, float thickness,
                  float opacity, bool inactive, float glowSize, float glowAlpha, float rampStart, float rampEnd)
{
    if (std::abs (to - from) < 0.001f || opacity <= 0.0f)
        return;
    const float m = to - from;

    // Drawn before the layer below begins, with the opacity in its colour, so that the opacity is
    // not applied twice.
    strokeGlow (g, arcPath (c, q, from, to), arcRampColour (inactive, juce::jmin (rampEnd, 0.5f)).withAlpha (opacity),
                thickness, glowSize, glowAlpha * (inactive ? 0.4f : 1.0f), 4, false);

    // Segments and dots overlap, and translucent ones would show darker or lighter patches there.
    // They are drawn opaque into a layer that is faded as a whole.
    const bool layered = opacity < 0.999f;
    if (layered)
        g.beginTransparencyLayer (opacity);

    // About one segment per 2.5 units of arc length: a 4.712 sweep at radius 20 gives 37.7, so 38
    // segments; at radius 40 it would be 76 and is held at 72.
    const int n = juce::jlimit (2, 72, (int) std::ceil (std::abs (m) * q / 2.5f));
    const float overlap = (m > 0.0f ? 0.5f : -0.5f) / q; // hides the seams between segments
    const juce::PathStrokeType segmentStroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    for (int i = 0; i < n; ++i)
    {
        const float a0 = from + m * (float) i / (float) n;
        float a1 = from + m * (float) (i + 1) / (float) n;
        // The last segment gets no overlap, so the arc ends at to.
        if (i < n - 1)
            a1 += overlap;
        // Coloured by the segment's middle: four segments over a ramp from 0 to 1 take 0.125,
        // 0.375, 0.625 and 0.875.
        g.setColour (arcRampColour (inactive, rampStart + ((float) i + 0.5f) * (rampEnd - rampStart) / (float) n));
        g.strokePath (arcPath (c, q, a0, a1), segmentStroke);
    }

    // The segments have butt caps, so these dots of the stroke's width form the round ends.
    const auto dot = [&] (float angle, float t)
    {
        g.setColour (arcRampColour (inactive, t));
        g.fillEllipse (juce::Rectangle<float> (thickness, thickness).withCentre (pointOnArc (c, q, angle)));
    };
    dot (from, rampStart);
    dot (to, rampEnd);

    if (layered)
        g.endTransparencyLayer();
}

void drawKnobFace (juce::Graphics& g, juce::Rectangle<float> b, bool highlighted, float opacity)
{
    // Four faint ellipses add up to a soft shadow that is densest near the knob. For n = 4 the
    // ellipse reaches 6.8 beyond each side but only 1.5 above the top, which drops the shadow
    // downwards.
    for (int n = 4; n >= 1; --n)
    {
        const float k = (float) n;
        g.setColour (juce::Colours::black.withAlpha (0.09f * opacity));
        g.fillEllipse (b.getX() - 1.7f * k, b.getY() - 1.7f * k + 0.7f * k + 2.5f, b.getWidth() + 3.4f * k, b.getHeight() + 3.4f * k);
    }

    const auto top = juce::Colour (highlighted ? 0xff232a3du : 0xff1c2232u).withAlpha (opacity);
    // Radial, centred at 0.35 of the width below the top with a radius of 0.65 of it: for a width
    // of 40, 14 down and 26 out.
    g.setGradientFill (juce::ColourGradient (top, b.getCentreX(), b.getY() + 0.35f * b.getWidth(),
                                             juce::Colour (0xff090c14u).withAlpha (opacity),
                                             b.getCentreX(), b.getY() + 1.0f * b.getWidth(), true));
    g.fillEllipse (b);

    g.setColour (juce::Colours::white.withAlpha ((highlighted ? 0.13f : 0.09f) * opacity));
    // Inset by half a unit so that the one-unit rim stays inside the bounds.
    g.drawEllipse (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f), juce::jmax (b.getHeight() - 1.0f, 0.0f), 1.0f);
}
} // namespace velmor::ui
