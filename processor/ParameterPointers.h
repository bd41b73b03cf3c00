#pragma once
// Direct access to the parameters' raw values for the audio thread, and the once-per-block
// conversion of those values into the engine's ParameterSnapshot.
#include "engine/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velmor
{
/** One pointer to the raw value (real units) of each parameter, in host order. Looked up once
    after the parameter tree exists; valid as long as the tree. */
struct ParameterPointers
{
    explicit ParameterPointers (juce::AudioProcessorValueTreeState& tree);

    std::atomic<float>* depth;
    std::atomic<float>* target;
    std::atomic<float>* mix;
    std::atomic<float>* autosens;
    std::atomic<float>* threshold;
    std::atomic<float>* span;
    std::atomic<float>* softness;
    std::atomic<float>* bias;
    std::atomic<float>* attack;
    std::atomic<float>* hold;
    std::atomic<float>* release;
    std::atomic<float>* smooth;
    std::atomic<float>* lookahead;
    std::atomic<float>* autotime;
    std::atomic<float>* focuslo;
    std::atomic<float>* focushi;
    std::atomic<float>* edgelo;
    std::atomic<float>* edgehi;
    std::atomic<float>* smoothlo;
    std::atomic<float>* smoothhi;
    std::atomic<float>* spread;
    std::atomic<float>* tilt;
    std::atomic<float>* tonal;
    std::atomic<float>* sibilance;
    std::atomic<float>* tails;
    std::atomic<float>* stereo;
    std::atomic<float>* mid;
    std::atomic<float>* side;
    std::atomic<float>* listen;
    std::atomic<float>* output;
    std::atomic<float>* bypass;
    std::atomic<float>* link;
    std::atomic<float>* linkrole;
};

/** A raw choice value as an index 0..last: truncated toward zero, then clamped. A NaN gives 0
    (converting it to int would be undefined). */
[[nodiscard]] int choiceIndex (const std::atomic<float>* value, int last) noexcept;

/** Overwrites every field of the snapshot from the current raw values, converted to the
    engine's units, except `lookahead` (the processor writes the value it applied together
    with the latency) and the three fixed fields. Reads each value once; allocates nothing,
    locks nothing. */
void fillParameterSnapshot (const ParameterPointers& pointers, dsp::ParameterSnapshot& snapshot) noexcept;
} // namespace velmor
