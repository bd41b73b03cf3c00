// How the pictures read and write the parameters their handles move: values in real units
// (the normalised value clamped to 0..1, mapped through the parameter's range and snapped),
// and a drag's change gestures, opened only once the drag really moves so that a press or a
// double-click alone sends the host nothing. Message thread only.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <vector>

namespace velmor::ui
{
/** The parameter's value in real units; 0 for a missing parameter. */
[[nodiscard]] inline float readRealValue (const juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return 0.0f;
    const auto& range = p->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
}

/** Writes a value in real units; the caller holds the gesture open. */
inline void writeRealValue (juce::RangedAudioParameter* p, float realValue)
{
    if (p != nullptr)
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (realValue)));
}

/** Writes a value in real units as one complete gesture of its own. */
inline void writeRealValueAsGesture (juce::RangedAudioParameter* p, float realValue)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    writeRealValue (p, realValue);
    p->endChangeGesture();
}

/** Sets the parameter back to its default in one complete gesture. */
inline void resetWithGesture (juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getDefaultValue());
    p->endChangeGesture();
}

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
