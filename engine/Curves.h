#pragma once
// The small pure curves that turn sensitivity, frequency-limit and timing settings into
// numbers. The engine and the views call the same functions, so what is drawn is exactly
// what is processed. Stateless, allocation-free, callable from any thread.

namespace velmor::dsp
{
/** Two-stage envelope coefficients for one hop (value += (goal - value) x coefficient). */
struct EnvelopeCoefficients
{
    float attack1 = 1.0f;  // first stage while the cut grows (1 = jumps at once)
    float attack2 = 1.0f;  // second stage while the cut grows
    float release1 = 1.0f; // first stage while the cut shrinks
    float release2 = 1.0f; // second stage while the cut shrinks
    int holdHops = 0;      // hops the first stage holds before it releases
};

/** The release and hold that automatic timing puts in force for a holding amount a (0..1) of
    the key: up to three times the release and 120 ms more hold. The engine's timing and the
    timing picture's held-key curve both come from here. */
struct HeldTiming
{
    float releaseMs = 0.0f;
    float holdMs = 0.0f;
};

[[nodiscard]] inline HeldTiming heldTiming (float a, float releaseMs, float holdMs) noexcept
{
    return { (2.0f * a + 1.0f) * releaseMs, holdMs + 120.0f * a };
}

/** One two-stage envelope: stage 1 attacks, holds and releases toward a goal, stage 2
    follows stage 1. */
struct EnvelopeState
{
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    int holdCounter = 0; // hops stage 1 still holds before it releases
};

/** One hop of the envelope toward goal; returns stage 2. Stage 1 rises with attack1 (and
    re-arms the hold of holdHops hops), then holds, then falls with release1; stage 2 follows
    with attack2 while below stage 1, else release2. The channel cut and the timing picture
    both step their envelopes here. */
inline float stepEnvelope (EnvelopeState& e, float goal, float attack1, float attack2, float release1,
                           float release2, int holdHops) noexcept
{
    if (goal > e.stage1)
    {
        e.stage1 += (goal - e.stage1) * attack1;
        e.holdCounter = holdHops;
    }
    else if (e.holdCounter > 0)
    {
        --e.holdCounter;
    }
    else
    {
        e.stage1 += (goal - e.stage1) * release1;
    }
    e.stage2 += (e.stage1 - e.stage2) * (e.stage1 > e.stage2 ? attack2 : release2);
    return e.stage2;
}

/** x clamped to 0..1 (NaN counts as 0), then x^2 (3 - 2x). Inline, and with its two
    comparisons one after the other rather than nested, so that loops over the bands can
    vectorise it (a nested comparison would only be evaluated on one side of the first). */
[[nodiscard]] inline float smoothstep (float x) noexcept
{
    const float above = x > 0.0f ? x : 0.0f;
    const float c = above < 1.0f ? above : 1.0f;
    return c * c * (3.0f - 2.0f * c);
}

/** Share (0..1) of the maximum cut earned at position x of the sensitivity range: a blend of
    x^exponent (softness 0) and its smoothstep (softness 1). */
[[nodiscard]] float sensitivityCurve (float x, float softness, float exponent) noexcept;

/** sensitivityCurve of count positions at once (the powers computed together, BandMath.h),
    with a NaN position counting as at or below Start (0). x and out must not overlap. */
void sensitivityCurveBands (const float* x, float softness, float exponent, float* out, int count) noexcept;

/** S-shaped step from 0 to 1 over x in 0..1, the straight line at softness 0 and steeper
    towards softness 1 (exponent 1 to 4). */
[[nodiscard]] float softStep (float x, float softness) noexcept;

/** Weight (0..1) of a band at freqHz: 1 between the limits, fading over edgeLoOct octaves
    below the low limit and edgeHiOct octaves above the high limit. */
[[nodiscard]] float focusWeight (float freqHz, float focusLoHz, float focusHiHz, float edgeLoOct,
                                 float edgeHiOct, float softLo, float softHi) noexcept;

/** Fills the envelope coefficients for attack, release and hold times (ms), a smooth share
    (0..1) moved from the first to the second stage, and the hop length in seconds. */
void computeEnvelopeCoefficients (EnvelopeCoefficients& out, float attackMs, float releaseMs,
                                  float holdMs, float smooth, float hopSeconds) noexcept;
} // namespace velmor::dsp
