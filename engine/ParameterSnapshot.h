#pragma once
// The parameter values the engine reads, converted to the engine's units (fractions instead
// of percentages, indices instead of choice values). The processor refills one snapshot per
// audio block and hands it to the engine; a newly made snapshot holds the values the engine
// is built with before the first fill (they are not the parameters' defaults).

namespace velmor::dsp
{
/** The stereo modes `ParameterSnapshot::stereo` holds: the Stereo parameter's choice index. */
inline constexpr int kStereoLinked = 0;
inline constexpr int kStereoMidSide = 1;
inline constexpr int kStereoLeftRight = 2;

/** The listen modes `ParameterSnapshot::listen` holds: the Listen parameter's choice index. */
inline constexpr int kListenOutput = 0;
inline constexpr int kListenChange = 1;
inline constexpr int kListenKey = 2;

struct ParameterSnapshot
{
    int mode = 0;               // fixed: no parameter sets it
    float depth = 9.0f;         // dB
    float target = 0.8f;        // clarity target, fraction 0.4..1
    bool maskingLimit = true;   // fixed: no parameter sets it
    bool unmixing = true;       // fixed: no parameter sets it
    float mix = 1.0f;           // fraction
    bool autosens = true;
    float threshold = -50.0f;   // dB
    float span = 24.0f;         // dB
    float softness = 0.6f;      // fraction
    float bias = 0.0f;          // fraction -1..1
    float tilt = 0.0f;          // dB per octave
    float attack = 10.0f;       // ms
    float hold = 0.0f;          // ms
    float release = 180.0f;     // ms
    float smooth = 0.5f;        // fraction
    bool autotime = false;
    float lookahead = 0.0f;     // ms; written by the processor, not by the parameter fill
    float focuslo = 20.0f;      // Hz
    float focushi = 20480.0f;   // Hz
    float edgelo = 0.75f;       // octaves
    float edgehi = 0.75f;       // octaves
    float smoothlo = 0.5f;      // fraction
    float smoothhi = 0.5f;      // fraction
    float spread = 0.33f;       // octaves
    float tonal = 0.0f;         // fraction
    float sibilance = 0.0f;     // fraction
    float tails = 0.0f;         // fraction
    int stereo = kStereoLinked; // a kStereo mode
    float mid = 1.0f;           // fraction
    float side = 1.0f;          // fraction
    int listen = kListenOutput; // a kListen mode
    float output = 0.0f;        // dB
    bool bypass = false;
};
} // namespace velmor::dsp
