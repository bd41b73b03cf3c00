#include "ui/FineDrag.h"

namespace velmor::ui
{
juce::MouseEvent FineDrag::track (const juce::MouseEvent& e, float fineFactor)
{
    const bool isMouse = e.source.isMouse();
    if (isMouse && unbounded)
        e.source.enableUnboundedMouseMovement (true, true);

    auto delta = e.position - lastPosition;
    lastPosition = e.position;

    // A jump this large is the pointer being put back, not the user's move: it moves nothing
    // and ends unbounded movement for the rest of the drag.
    if (std::abs (delta.x) > 400.0f || std::abs (delta.y) > 400.0f)
    {
        unbounded = false;
        if (isMouse)
            e.source.enableUnboundedMouseMovement (false, true);
        delta = {};
    }

    if (! (e.mods.isShiftDown() || e.mods.isCtrlDown()))
        fineFactor = 1.0f;

    virtualPosition += delta * fineFactor;
    return e.withNewPosition (virtualPosition);
}

void FineDrag::release (const juce::MouseEvent& e)
{
    if (e.source.isMouse())
        e.source.enableUnboundedMouseMovement (false, true);
}
} // namespace velmor::ui
