// The draggable handle of the pictures: a disc in the inset colour with a light outline, larger
// and with a soft halo while it is hovered or dragged.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmor::ui
{
/** How near (px) the pointer must be to a handle's centre to grab it. */
inline constexpr float kHandleReach = 11.0f;

/** Draws the handle disc centred on centre, outlined in outline. */
void drawHandleDisc (juce::Graphics& g, juce::Point<float> centre, bool highlighted, juce::Colour outline);
} // namespace velmor::ui
