#pragma once
// Fine adjustment for rotary drags: the pointer's moves are scaled down while Shift or Ctrl is
// held and summed into a virtual position that the slider's drag follows. The mouse moves
// without bounds during the drag, so a drag past the window edge keeps going. It also holds
// whether the slider has been handed the press yet: that waits for the first movement.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
struct FineDrag
{
    /** Arms a new drag at the press position. */
    void start (juce::Point<float> position) noexcept
    {
        pressPosition = lastPosition = virtualPosition = position;
        unbounded = true;
        pressHandedOn = false;
    }

    /** The drag event moved to the virtual position; fineFactor applies with Shift or Ctrl. */
    juce::MouseEvent track (const juce::MouseEvent& e, float fineFactor);

    /** Ends unbounded movement of a mouse source (the framework puts the pointer back). */
    static void release (const juce::MouseEvent& e);

    juce::Point<float> pressPosition, lastPosition, virtualPosition;
    bool unbounded = true;
    bool pressHandedOn = false; // the slider has had the press (and opened its gesture)
};
} // namespace velmor::ui
