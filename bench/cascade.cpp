// The floor of the engine's cost: the bell cascade alone at 48 kHz (60 active bands), driven
// as the engine drives it, one control hop of 32 samples per call with new gains for every
// channel before it. "Moving": every band glides (slowly varying cuts, new gains every hop,
// so every band recomputes its coefficients and ramps every sample). "Settled": constant
// gains, ramps stopped. Figures per sample frame (a stereo frame counts once) and as a
// real-time factor; /512, /256 and /128 use the kernels of at most that many bits (the
// widest the processor has below that). The analysis bank (one channel of 64
// single-precision band-passes, at each width) and a plain biquad cascade (the yardstick for
// a noisy machine) are measured alongside.
#include "engine/AnalysisBank.h"
#include "engine/BandLayout.h"
#include "engine/BellCascade.h"
#include "engine/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace
{
using namespace velmor::dsp;

constexpr double kSampleRate = 48000.0;
constexpr int kHop = 32;
constexpr int kGainHops = 1500;     // the gain pattern repeats after this many hops
constexpr int kSignalFrames = 48000; // one second of noise, read cyclically

struct Fixture
{
    BandLayout layout;
    std::vector<float> gains[2];  // [hop * 64 + band] per channel
    std::vector<double> signal[2];

    Fixture()
    {
        designBandLayout (layout, kSampleRate);
        std::mt19937 random (1);
        std::uniform_real_distribution<double> uniform (-0.5, 0.5);
        for (int c = 0; c < 2; ++c)
        {
            gains[c].resize (size_t (kGainHops) * kPaddedBands);
            for (int h = 0; h < kGainHops; ++h)
                for (int i = 0; i < kPaddedBands; ++i)
                {
                    // Cuts of 1 to 11 dB gliding by about 0.02 dB per hop, one cycle per second.
                    const double phase = 2 * 3.14159265358979 * h / kGainHops + 0.4 * i + c;
                    gains[c][size_t (h * kPaddedBands + i)] = float (-6.0 - 5.0 * std::sin (phase));
                }
            signal[c].resize (kSignalFrames);
            for (double& x : signal[c])
                x = uniform (random);
        }
    }
};

const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

// Processor time of the timed loop per sample frame, and audio seconds per second of that
// time (processor time, not wall time, so that preemption by other work does not count).
class RateReport
{
public:
    explicit RateReport (benchmark::State& s) : state (s) {}

    ~RateReport()
    {
        const double seconds = double (std::clock() - start) / CLOCKS_PER_SEC;
        const double frames = double (state.iterations()) * kHop;
        state.counters["ns_per_sample"] = seconds * 1e9 / frames;
        state.counters["realtime_x"] = frames / kSampleRate / seconds;
    }

private:
    benchmark::State& state;
    const std::clock_t start = std::clock();
};

void runCascade (benchmark::State& state, int channels, bool moving)
{
    const Fixture& f = fixture();
    BellCascade cascade;
    cascade.setup (f.layout, kHop / kSampleRate);
    const int bits = limitKernelBits (int (state.range (0)));
    state.SetLabel (bits >= 512 ? "avx512" : (bits >= 256 ? "avx2" : "sse"));

    if (! moving)
    {
        for (int c = 0; c < channels; ++c)
            for (int h = 0; h < 400; ++h)
                cascade.setBandGains (c, f.gains[c].data(), kHop);
    }

    double work[2][kHop];
    int hop = 0, position = 0;
    const RateReport report (state);
    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
        {
            const float* gains = f.gains[c].data() + (moving ? hop * kPaddedBands : 0);
            cascade.setBandGains (c, gains, kHop);
            std::memcpy (work[c], f.signal[c].data() + position, sizeof (work[c]));
        }
        if (channels == 2)
            cascade.processStereo (work[0], work[1], kHop);
        else
            cascade.processMono (work[0], kHop);
        benchmark::DoNotOptimize (work);
        hop = (hop + 1) % kGainHops;
        position = (position + kHop) % (kSignalFrames - kHop);
    }
    limitKernelBits (512); // the other benchmarks run at the widest available
}

void BM_CascadeStereoMoving (benchmark::State& state) { runCascade (state, 2, true); }
void BM_CascadeStereoSettled (benchmark::State& state) { runCascade (state, 2, false); }
void BM_CascadeMonoMoving (benchmark::State& state) { runCascade (state, 1, true); }
void BM_CascadeMonoSettled (benchmark::State& state) { runCascade (state, 1, false); }

// With --benchmark_repetitions the extremes are reported too: on a shared machine the
// minimum of ns_per_sample (and maximum of realtime_x) is the figure least disturbed.
void withExtremes (benchmark::internal::Benchmark* b)
{
    b->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
    b->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); });
}

BENCHMARK (BM_CascadeStereoMoving)->Arg (512)->Arg (256)->Arg (128)->Apply (withExtremes);
BENCHMARK (BM_CascadeStereoSettled)->Arg (512)->Arg (256)->Arg (128)->Apply (withExtremes);
BENCHMARK (BM_CascadeMonoMoving)->Arg (512)->Arg (256)->Arg (128)->Apply (withExtremes);
BENCHMARK (BM_CascadeMonoSettled)->Arg (512)->Arg (256)->Arg (128)->Apply (withExtremes);

// Yardstick for the figures above: a plain stereo cascade of 61 fixed peaking biquads
// (transposed direct form II, double precision, band by band over the hop), the textbook
// way to write such a filter. Its speed moves with the machine's load like the cascade's,
// so the ratio between the two is the figure that survives a noisy machine.
void BM_PlainBiquadCascade (benchmark::State& state)
{
    const Fixture& f = fixture();
    struct Biquad
    {
        double b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    } biquads[2][kBandCount];
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBandCount; ++i)
        {
            // A -6 dB peaking filter at the band centre, Q 4.3 (a third of an octave).
            const double w = 2 * 3.14159265358979 * std::min (double (f.layout.centreHz[i]), 20000.0) / kSampleRate;
            const double alpha = std::sin (w) / (2 * 4.3), a = std::pow (10.0, -6.0 / 40);
            const double a0 = 1 + alpha / a;
            biquads[c][i] = { (1 + alpha * a) / a0, -2 * std::cos (w) / a0, (1 - alpha * a) / a0,
                              -2 * std::cos (w) / a0, (1 - alpha / a) / a0 };
        }
    double work[2][kHop];
    int position = 0;
    const RateReport report (state);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
        {
            std::memcpy (work[c], f.signal[c].data() + position, sizeof (work[c]));
            for (Biquad& b : biquads[c])
                for (double& x : work[c])
                {
                    const double y = b.b0 * x + b.s1;
                    b.s1 = b.b1 * x - b.a1 * y + b.s2;
                    b.s2 = b.b2 * x - b.a2 * y;
                    x = y;
                }
        }
        benchmark::DoNotOptimize (work);
        position = (position + kHop) % (kSignalFrames - kHop);
    }
}
BENCHMARK (BM_PlainBiquadCascade)->Apply (withExtremes);

void BM_AnalysisBankOneChannel (benchmark::State& state)
{
    const Fixture& f = fixture();
    AnalysisBank bank {};
    bank.prepare (f.layout);
    const int bits = limitKernelBits (int (state.range (0)));
    state.SetLabel (bits >= 512 ? "avx512" : (bits >= 256 ? "avx2" : "sse"));
    float work[kHop];
    int position = 0;
    const RateReport report (state);
    for (auto _ : state)
    {
        for (int j = 0; j < kHop; ++j)
            work[j] = float (f.signal[0][size_t (position + j)]);
        bank.process (work, kHop);
        benchmark::DoNotOptimize (bank.energy);
        bank.count = 0;
        std::memset (bank.energy, 0, sizeof (bank.energy));
        position = (position + kHop) % (kSignalFrames - kHop);
    }
    limitKernelBits (512);
}
BENCHMARK (BM_AnalysisBankOneChannel)->Arg (512)->Arg (256)->Arg (128)->Apply (withExtremes);
} // namespace
