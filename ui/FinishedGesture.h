#pragma once
// Changes made without a mouse release over the editor (a typed value committed with Return,
// a choice in a control's popup menu) still get their own undo entry: the control tells the
// window above it that a gesture finished. The window implements FinishedGestureSink; controls
// call noteFinishedGesture on themselves and need not know the window's class.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
/** Whoever turns finished gestures into undo entries (the editor window). */
class FinishedGestureSink
{
public:
    virtual ~FinishedGestureSink() = default;
    /** A gesture finished without the mouse: its undo entry is due. */
    virtual void noteFinishedGesture() noexcept = 0;
    /** A press is about to start another gesture: the undo entry of one that finished is
        made now, so that the two never share an entry. */
    virtual void commitFinishedGesture() = 0;
};

/** Tells the nearest sink above `from`, if any, that a gesture finished. */
inline void noteFinishedGesture (juce::Component& from) noexcept
{
    if (auto* sink = from.findParentComponentOfClass<FinishedGestureSink>())
        sink->noteFinishedGesture();
}

/** Tells the nearest sink above `from`, if any, to make a finished gesture's entry now. */
inline void commitFinishedGesture (juce::Component& from)
{
    if (auto* sink = from.findParentComponentOfClass<FinishedGestureSink>())
        sink->commitFinishedGesture();
}
} // namespace velmor::ui
