#pragma once
// The parameters' defaults as the engine receives them (percentages as fractions, choices as
// indices), for engine tests and benchmarks that run without the processor. A freshly made
// ParameterSnapshot holds the engine's construction values instead, which differ.
#include "engine/ParameterSnapshot.h"

namespace velmor::testing
{
[[nodiscard]] inline dsp::ParameterSnapshot defaultParameterSnapshot() noexcept
{
    dsp::ParameterSnapshot s;
    s.depth = 9.0f;       // Max Cut 9 dB
    s.target = 0.8f;      // Clarity 80 %
    s.mix = 1.0f;         // Mix 100 %
    s.autosens = true;    // Auto Sensitivity on
    s.threshold = -50.0f; // Start -50 dB
    s.span = 24.0f;       // Range 24 dB
    s.softness = 0.6f;    // Softness 60 %
    s.bias = 1.0f;        // Curve 100 %
    s.tilt = 0.0f;        // Key Tilt 0 dB/oct
    s.attack = 8.0f;      // ms
    s.hold = 0.0f;        // ms
    s.release = 160.0f;   // ms
    s.smooth = 0.5f;      // Smooth 50 %
    s.autotime = true;    // Auto Timing on
    s.lookahead = 0.0f;   // ms
    s.focuslo = 200.0f;   // Hz
    s.focushi = 5000.0f;  // Hz
    s.edgelo = 3.0f;      // Low Fade, octaves
    s.edgehi = 2.0f;      // High Fade, octaves
    s.smoothlo = 0.25f;   // Low Fade Softness 25 %
    s.smoothhi = 0.25f;   // High Fade Softness 25 %
    s.spread = 0.25f;     // Cut Width, octaves
    s.tonal = 0.0f;       // Ignore Noise 0 %
    s.sibilance = 0.5f;   // Ignore Esses 50 %
    s.tails = 0.0f;       // Ignore Tails 0 %
    s.stereo = dsp::kStereoLinked;
    s.mid = 1.0f;         // Mid Amount 100 %
    s.side = 1.0f;        // Side Amount 100 %
    s.listen = dsp::kListenOutput;
    s.output = 0.0f;      // dB
    s.bypass = false;
    return s;
}
} // namespace velmor::testing
