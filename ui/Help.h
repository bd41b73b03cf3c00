#pragma once
// Hover help carried by any component: two properties, "helpTitle" and "help", which the
// editor's hover help reads (and a knob's menu uses as its header).
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
/** Sets c's hover help, replacing any earlier pair. */
inline void setHelp (juce::Component& c, const juce::String& title, const juce::String& text)
{
    auto& properties = c.getProperties();
    properties.set ("helpTitle", juce::var (title));
    properties.set ("help", juce::var (text));
}
} // namespace velmor::ui
