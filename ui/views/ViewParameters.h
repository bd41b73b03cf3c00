// How the pictures write the parameters their handles move: the editor's parameter access,
// and a drag's change gestures, opened only once the drag really moves so that a press or a
// double-click alone sends the host nothing. Message thread only.
#pragma once

#include "ui/ParameterAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <vector>

namespace velmor::ui
{
/** The change gestures of one handle drag: armed at the press, opened at the first movement,
    ended at the release (or when the view goes away) when they were opened. */
class DragGesture
{
public:
    DragGesture() = default;
    DragGesture (const DragGesture&) = delete;
    DragGesture& operator= (const DragGesture&) = delete;
    ~DragGesture() { end(); }

    /** Forgets any earlier drag (ending its gestures) and arms these parameters. */
    void arm (std::initializer_list<juce::RangedAudioParameter*> parameters)
    {
        end();
        armed.assign (parameters.begin(), parameters.end());
    }

    /** Begins the armed gestures unless they are open already. */
    void open()
    {
        if (isOpen)
            return;
        isOpen = true;
        for (auto* p : armed)
            if (p != nullptr)
                p->beginChangeGesture();
    }

    /** Ends the gestures that were opened and disarms. */
    void end()
    {
        if (isOpen)
            for (auto* p : armed)
                if (p != nullptr)
                    p->endChangeGesture();
        isOpen = false;
        armed.clear();
    }

    [[nodiscard]] bool opened() const noexcept { return isOpen; }

private:
    std::vector<juce::RangedAudioParameter*> armed;
    bool isOpen = false;
};
} // namespace velmor::ui
