// How the editor reads and writes its parameters, for every widget, view and page: values in
// real units (the normalised value clamped to 0..1, mapped through the parameter's range and
// snapped, which is also what the tree's raw value holds), the working range as the engine
// reads it, and writes in real units, inside a gesture the caller holds open or as one
// complete gesture of their own. Message thread only.
#pragma once

#include "engine/Curves.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor
{
class VelmorProcessor;
}

namespace velmor::ui
{
//==============================================================================
// Reading

/** The parameter's value in real units; 0 for a missing parameter. */
[[nodiscard]] inline float readRealValue (const juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return 0.0f;
    const auto& range = p->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
}

/** The raw value the tree holds for id, in real units; 0 for an unknown id. */
[[nodiscard]] inline float readRawValue (const juce::AudioProcessorValueTreeState& tree, juce::StringRef id)
{
    const auto* raw = tree.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

/** The integer part of the raw value (a choice's index); 0 for an unknown id. */
[[nodiscard]] inline int readRawInt (const juce::AudioProcessorValueTreeState& tree, juce::StringRef id)
{
    return static_cast<int> (readRawValue (tree, id));
}

/** The processor's parameter object; null for an unknown id. */
[[nodiscard]] juce::RangedAudioParameter* getParam (VelmorProcessor& processor, const juce::String& id);
/** The processor's raw value in real units; 0 for an unknown id. */
[[nodiscard]] float getParamValue (VelmorProcessor& processor, const juce::String& id);

/** The working range as the engine reads it: the limits in Hz, the fades' widths in octaves
    and their softness as fractions, the percent times 0.01 (not divided by 100: the two differ
    by one float step for about three in ten settings). */
struct FocusShape
{
    float lo = 0.0f, hi = 0.0f;
    float edgeLo = 0.0f, edgeHi = 0.0f;
    float softLo = 0.0f, softHi = 0.0f;

    /** The engine's weight (0..1) of a band at hz under this range. */
    [[nodiscard]] float weightAt (float hz) const noexcept
    {
        return dsp::focusWeight (hz, lo, hi, edgeLo, edgeHi, softLo, softHi);
    }
};

/** The six parameters of the working range (focuslo, focushi, edgelo, edgehi, smoothlo,
    smoothhi) as the engine reads them. */
[[nodiscard]] FocusShape readFocusShape (const juce::AudioProcessorValueTreeState& tree);

//==============================================================================
// Writing

/** Writes a value in real units, snapped to the range; the caller holds the gesture open. */
inline void writeRealValue (juce::RangedAudioParameter* p, float realValue)
{
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (realValue)));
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
} // namespace velmor::ui
