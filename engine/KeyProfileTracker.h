#pragma once
// The key's band powers averaged over the moments the key is present (two one-pole stages
// of the gated power and of the gate itself), which the clarity metric measures. The
// engine keeps three: one per channel key of Left / Right and one for the combined key.
#include "engine/BandLayout.h"

namespace velmor::dsp
{
struct KeyProfileTracker
{
    float gatedPower[kPaddedBands] {};     // key power while present, first stage
    float gatedPowerSlow[kPaddedBands] {}; // second stage
    float gate[kPaddedBands] {};           // share of time present, first stage
    float gateSlow[kPaddedBands] {};       // second stage
    float profile[kPaddedBands] {};        // gatedPowerSlow / gateSlow
    float weightedTotal = 0.0f;            // focus-weighted sum of profile at the last hop

    void clear() noexcept { *this = KeyProfileTracker {}; }
};
} // namespace velmor::dsp
