#pragma once
// A processor with its editor open, headless, for the editor and content tests; and the probe
// through which they read and set the editor's frame-clock and gesture state.
#include "tests/processor/ProcessorTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmor
{
struct EditorProbe
{
    static double& lastTickTime (VelmorEditor& e) { return e.lastTickTime; }
    static double& lastSpectrumTime (VelmorEditor& e) { return e.lastSpectrumTime; }
    static double& lastInteractionTime (VelmorEditor& e) { return e.lastInteractionTime; }
    static bool& gesturePending (VelmorEditor& e) { return e.gesturePending; }
    static juce::uint32& noticeUntil (VelmorEditor& e) { return e.noticeUntil; }
    static ui::SaveOverlay* saveOverlay (VelmorEditor& e) { return e.saveOverlay.get(); }
    static ui::HelpOverlay* helpOverlay (VelmorEditor& e) { return e.helpOverlay.get(); }
};

namespace testing
{
/** Tests with a processor and, once openEditor ran, its editor. */
class EditorTest : public ProcessorTest
{
protected:
    VelmorEditor& openEditor()
    {
        editor = std::make_unique<VelmorEditor> (processor);
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    VelmorEditor::Content& content() { return editor->getContent(); }

    /** A mouse event from the main mouse source on a component of the editor. */
    juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position = {})
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
    }

    VelmorProcessor processor;
    std::unique_ptr<VelmorEditor> editor;
};
} // namespace testing
} // namespace velmor
