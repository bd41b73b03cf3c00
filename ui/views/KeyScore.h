// How strongly the key sits in a band for the purpose of placing the limits: its long-term
// level tilted by 3 dB per octave around 1 kHz, so that the highs, where a key is naturally
// quieter, count the same as the lows. Shared by the main column's explanation and the
// Frequencies page's fit.
#pragma once

#include "engine/BandLayout.h"

#include <cmath>

namespace velmor::ui
{
/** Band i's long-term key level (dB) tilted by 3 dB per octave around 1 kHz. */
[[nodiscard]] inline float tiltedKeyScore (float levelDb, int band) noexcept
{
    const double centreHz = dsp::bandCentreHz (band);
    return levelDb + static_cast<float> (3.0 * std::log2 (centreHz / 1000.0));
}
} // namespace velmor::ui
