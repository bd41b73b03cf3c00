// The sensitivity curve, the soft step, the focus weight and the envelope coefficients,
// shared by the engine and the views.
#include "engine/Curves.h"
#include "engine/BandMath.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr float kHardEdgeOctaves = 0.001f; // fades this short or shorter are hard edges

/** Weight of one side of the focus range: d octaves inside the limit (negative outside). */
float focusSide (float d, float edgeOctaves, float softness) noexcept
{
    if (d >= 0.0f)
        return 1.0f;
    if (edgeOctaves <= kHardEdgeOctaves || d <= -edgeOctaves)
        return 0.0f;
    return softStep (d / edgeOctaves + 1.0f, softness);
}

/** An exponent close enough to 1 leaves the sensitivity curve's power out. */
bool isUnitExponent (float exponent) noexcept { return std::abs (exponent - 1.0f) < 1e-6f; }

/** The sensitivity curve's blend of the power curve value p (0..1) with its smoothstep. */
float softBlend (float p, float softness) noexcept { return p + softness * (p * p * (3.0f - 2.0f * p) - p); }

/** One-pole coefficient per hop for a time constant in seconds; 1 for a zero time. */
float onePole (float tauSeconds, float hopSeconds) noexcept
{
    return tauSeconds <= 1e-6f ? 1.0f : 1.0f - std::exp (-hopSeconds / tauSeconds);
}
} // namespace

float sensitivityCurve (float x, float softness, float exponent) noexcept
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    if (! isUnitExponent (exponent))
        x = std::pow (x, exponent);
    return softBlend (x, softness);
}

void sensitivityCurveBands (const float* x, float softness, float exponent, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = x[i] > 0.0f && x[i] < 1.0f ? x[i] : 1.0f;
    if (! isUnitExponent (exponent))
        powBands (out, exponent, out, count);
    for (int i = 0; i < count; ++i)
        out[i] = x[i] > 0.0f ? (x[i] < 1.0f ? softBlend (out[i], softness) : 1.0f) : 0.0f;
}

float softStep (float x, float softness) noexcept
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    const float p = 1.0f + 3.0f * std::clamp (softness, 0.0f, 1.0f);
    const float rising = std::pow (x, p);
    return rising / (std::pow (1.0f - x, p) + rising);
}

float focusWeight (float freqHz, float focusLoHz, float focusHiHz, float edgeLoOct,
                   float edgeHiOct, float softLo, float softHi) noexcept
{
    const float level = std::log2 (std::max (freqHz, 1.0f));
    const float high = focusSide (std::log2 (std::max (focusHiHz, 1.0f)) - level, edgeHiOct, softHi);
    const float low = focusSide (level - std::log2 (std::max (focusLoHz, 1.0f)), edgeLoOct, softLo);
    return low * high;
}

void computeEnvelopeCoefficients (EnvelopeCoefficients& out, float attackMs, float releaseMs,
                                  float holdMs, float smooth, float hopSeconds) noexcept
{
    const float f = std::clamp (smooth, 0.0f, 1.0f);
    const float attack = std::max (attackMs, 0.0f) * 0.001f;
    const float release = std::max (releaseMs, 0.0f) * 0.001f;
    const float firstShare = 1.0f - 0.5f * f;
    const float secondShare = 0.5f * f;

    out.attack1 = onePole (firstShare * attack, hopSeconds);
    out.attack2 = onePole (secondShare * attack, hopSeconds);
    out.release1 = onePole (firstShare * release, hopSeconds);
    out.release2 = onePole (secondShare * release, hopSeconds);
    out.holdHops = static_cast<int> (std::lround (std::max (holdMs, 0.0f) * 0.001f / hopSeconds));
}
} // namespace velmor::dsp
