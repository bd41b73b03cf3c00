#pragma once
// The engine's own real-input FFT: the power spectrum of N real samples through one
// complex transform of N/2 points (even samples as real part, odd samples as imaginary
// part) and a split step that separates the two halves again. The key analyser uses it to
// measure how tone-like the key is. Tables are built in prepare; forward allocates nothing.
#include <vector>

namespace velmor::dsp
{
class FFT
{
public:
    /** Sizes the transform for at least n samples: N is the smallest power of two >= n and
        at least 4 (at most 2^30). Allocates and fills every table. */
    void prepare (int n);

    /** Power spectrum of x (N real samples): power[k] = |X_k|^2 for k = 0..N/2, unnormalised.
        Does nothing before prepare. */
    void forward (const float* x, float* power) noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }
    [[nodiscard]] int getHalf() const noexcept { return half; }

private:
    /** The M-point complex transform of z_k = x[2k] + j x[2k + 1], into re and im. */
    void transformPacked (const float* x) noexcept;

    int size = 0; // N
    int half = 0; // M = N/2, the length of the complex transform

    // Twiddles e^(-2 pi j k / span) laid out by stage: entry span/2 + k for k < span/2, so
    // each stage reads its own twiddles contiguously. Entries M/2.. hold cos, sin(-2 pi k / M).
    std::vector<float> twiddleCos, twiddleSin; // M entries
    std::vector<float> splitCos, splitSin;     // M + 1 entries: cos, sin(-2 pi k / N)
    std::vector<float> re, im;                 // M entries: the complex work arrays
    std::vector<int> bitReverse;               // M entries: k with its log2 M bits reversed
};
} // namespace velmor::dsp
