#pragma once
// Drawing shared by the knob and the clarity ring: arcs on the 270 degree sweep (angle 0 points
// up, angles grow clockwise), the lavender ramp along the travelled part, and the knob's face.
#include <juce_graphics/juce_graphics.h>

namespace velmor::ui
{
namespace rotary
{
inline constexpr float startAngle = 3.9269910f; // 5 pi / 4
inline constexpr float endAngle = 8.6393805f;   // 11 pi / 4
inline constexpr float sweep = 4.7123895f;      // 3 pi / 2

/** The angle of slider proportion t on the sweep. */
[[nodiscard]] constexpr float angleOf (float t) noexcept { return startAngle + sweep * t; }
} // namespace rotary

[[nodiscard]] juce::Point<float> pointOnArc (juce::Point<float> centre, float radius, float angle);

/** An arc stroked in the current colour with rounded caps; nothing for a span under 0.001. */
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle, float thickness);

/** The ramp colour at t, greyed towards the muted text colour when inactive. */
[[nodiscard]] juce::Colour arcRampColour (bool inactive, float t);

/** An arc coloured along the accent ramp from rampStart to rampEnd, with a soft glow and round
    end dots; inactive greys it. */
void drawRampArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                  float thickness, float opacity, bool inactive, float glowSize, float glowAlpha,
                  float rampStart, float rampEnd);

/** The knob's dark face with its drop shadow and rim. */
void drawKnobFace (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, float opacity);
} // namespace velmor::ui
