// The engine's band grid for one sample rate: centres, octave and Bark positions, the bell
// coefficients of the cascade and the band-pass coefficients of the analysis banks, plus
// the two bilinear-transform helpers (band Q and exact bell magnitude) they rest on.
#include "engine/BandLayout.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kActiveLimit = 0.42; // bands centred above this share of the rate are inactive
constexpr double kDefaultSampleRate = 48000.0;
// The lowest rate at which band 0 (20 Hz) is still active: below it no band would be, and
// the highest active band's index would be -1.
constexpr double kMinSampleRate = 48.0;

/** A rate the grid can be built for: non-finite or non-positive rates fall back to the
    default, rates too low for any active band are raised to the minimum. */
double usableSampleRate (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return kDefaultSampleRate;
    return std::max (sampleRate, kMinSampleRate);
}
} // namespace

float bandCentreHz (int band) noexcept
{
    return std::pow (2.0f, static_cast<float> (band) / 6.0f) * 20.0f;
}

void designBandLayout (BandLayout& layout, double sampleRate) noexcept
{
    const double sr = usableSampleRate (sampleRate);
    layout.sampleRate = sr;
    layout.activeCount = 0;

    for (int i = 0; i < kBandCount; ++i)
    {
        const float f = bandCentreHz (i);
        layout.centreHz[i] = f;
        layout.octaveFrom1k[i] = static_cast<float> (std::log2 (static_cast<double> (f) / 1000.0));
        const float ratio = f / 7500.0f;
        layout.bark[i] = 13.0f * std::atan (0.00076f * f) + 3.5f * std::atan (ratio * ratio);
        if (kActiveLimit * sr >= static_cast<double> (f))
            layout.activeCount = i + 1;
    }

    const int highestActive = std::max (layout.activeCount - 1, 0);
    for (int i = 0; i < kBandCount; ++i)
    {
        const double fc = layout.centreHz[std::min (i, highestActive)];
        const double g = std::tan (kPi * fc / sr);
        layout.bellG[i] = g;
        layout.bellQ[i] = bandEdges (fc, 1.0 / 3.0, sr);

        // Analysis band-pass: a constant-Q band (capped) whose width in octaves follows
        // from q0, re-expressed as a Q in the pre-warped domain.
        const double q0 = std::clamp (0.6436 * 0.0625 * fc, 0.6, 5.57);
        const double widthOctaves = 2.0 * std::asinh (1.0 / (2.0 * q0)) / std::log (2.0);
        const double k = 1.0 / bandEdges (fc, widthOctaves, sr);
        const double a1 = 1.0 / ((k + g) * g + 1.0);
        layout.analysisK[i] = static_cast<float> (k);
        layout.analysisA1[i] = static_cast<float> (a1);
        layout.analysisA2[i] = static_cast<float> (a1 * g);
        layout.analysisA3[i] = static_cast<float> (g * g * a1);
    }

    for (int i = kBandCount; i < kPaddedBands; ++i)
    {
        layout.analysisK[i] = 0.0f;
        layout.analysisA1[i] = 0.0f;
        layout.analysisA2[i] = 0.0f;
        layout.analysisA3[i] = 0.0f;
    }
}

double bandEdges (double f, double bandwidthOctaves, double sampleRate) noexcept
{
    const double e = std::tan (kPi * f / sampleRate);
    const double lo = std::min (0.999 * f, std::pow (2.0, -0.5 * bandwidthOctaves) * f);
    const double hi = std::min (0.499 * sampleRate, std::pow (2.0, 0.5 * bandwidthOctaves) * f);
    const double gl = std::tan (kPi * lo / sampleRate) / e;
    const double gh = std::tan (kPi * hi / sampleRate) / e;
    return std::sqrt (gl * gh) / std::max (gh - gl, 1e-9);
}

double peakingResponseDb (double f, double centre, double q, double gainDb, double sampleRate) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = std::tan (kPi * std::min (f, 0.4999 * sampleRate) / sampleRate)
                     / std::tan (kPi * centre / sampleRate);
    const double c = w / (a * q);
    const double h = 1.0 - w * w;
    const double ca2 = c * a * a;
    return 10.0 * std::log10 ((ca2 * ca2 + h * h) / (c * c + h * h));
}
} // namespace velmor::dsp
