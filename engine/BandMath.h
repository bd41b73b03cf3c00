#pragma once
// Logarithms, exponentials and powers of whole band arrays, for the per-hop band loops of the
// frame stage, the key analyser, the cut search and the channel cut: the logarithm and the
// power within 1 ulp of the exact value, the exponential within half an ulp but for the rare
// result next to a rounding tie, so the results mostly equal what the C library's log2f,
// exp2f, expf and powf give, at a fraction of the cost of one call per band. Vectorised at
// 128 or 256 bits (VectorKernels.h) with identical results at either width; allocation-free,
// callable from any thread.

namespace velmor::dsp
{
/** out[i] = log2 (x[i]) for i < count. log2 of 0 is -infinity, of a negative number NaN, of
    +infinity +infinity, of NaN NaN; a subnormal argument gives its logarithm whatever the
    processor's flush mode. x and out may be the same array. */
void log2Bands (const float* x, float* out, int count) noexcept;

/** Band levels in dB as the engine reads powers: levelDb[i] = 3.0103 x log2 of power[i]
    floored at 1e-15 (a NaN power counts as the floor), so -150 dB is silence; rounded like
    3.0103f * log2f (max (1e-15f, p)). power and levelDb may be the same array. */
void bandLevelsDb (const float* power, float* levelDb, int count) noexcept;

/** out[i] = 2^(scale x x[i]) for i < count (scale log2 (e) gives e^x), the product formed in
    double precision. Results beyond the float range are +infinity, results below the
    smallest normal float 0, NaN stays NaN. x and out may be the same array. */
void exp2Bands (const float* x, float* out, int count, double scale = 1.0) noexcept;

/** out[i] = x[i]^exponent for i < count and exponent > 0, with no rounding between the
    logarithm and the exponential (square roots and squares for the exponents 0.5 and 2); 0
    gives 0, +infinity +infinity, a negative or NaN argument NaN. x and out may be the same
    array. */
void powBands (const float* x, float exponent, float* out, int count) noexcept;

// Sums and maxima of band arrays. One running sum over 64 bands is a chain of 64 dependent
// additions; these keep eight running sums (value i goes into sum i mod 8) and add them up
// in one fixed order, so the chain is short and the result is the same on every processor.
// It differs from the one running sum by rounding only.

/** x[0] + ... + x[count - 1], in eight running sums. */
[[nodiscard]] float bandSum (const float* x, int count) noexcept;

/** x[0] w[0] + ... + x[count - 1] w[count - 1], in eight running sums. */
[[nodiscard]] float bandDot (const float* x, const float* w, int count) noexcept;

/** The largest of floor and x[0..count - 1], NaN values counting as nothing: exactly what
    one running maximum gives. */
[[nodiscard]] float bandMax (const float* x, int count, float floor) noexcept;
} // namespace velmor::dsp
