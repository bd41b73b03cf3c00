// Cost of the key's spectral analysis: one real FFT at each size the key analyser uses
// (the floor, time per transform), and the analyser fed with one second of key (a spectrum
// and the per-band flatness every quarter window), whose time is its share of a core.
#include "engine/BandLayout.h"
#include "engine/FFT.h"
#include "engine/KeyAnalyser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
using namespace velmor::dsp;

std::vector<float> noise (int n)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = uniform (random);
    return x;
}

void fftForward (benchmark::State& state)
{
    const int n = (int) state.range (0);
    FFT fft;
    fft.prepare (n);
    const auto x = noise (n);
    std::vector<float> power ((size_t) n / 2 + 1);
    for (auto _ : state)
    {
        fft.forward (x.data(), power.data());
        benchmark::DoNotOptimize (power.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n); // input samples per second
}
BENCHMARK (fftForward)->Arg (1024)->Arg (2048)->Arg (4096)->Arg (8192);

/** Time per second of key: the share of one core the analyser takes (1 ms = 0.1 %). */
void keyAnalyserPerSecondOfKey (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    BandLayout layout;
    designBandLayout (layout, sampleRate);
    KeyAnalyser analyser;
    analyser.prepare (layout, sampleRate, (float) (32.0 / 48000.0));

    // One second of key in 256-sample blocks per iteration.
    const int samples = (int) sampleRate;
    const auto x = noise (samples);
    for (auto _ : state)
    {
        for (int done = 0; done < samples; done += 256)
            analyser.push (x.data() + done, std::min (256, samples - done));
        benchmark::DoNotOptimize (analyser.getTonality (40));
    }
    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (keyAnalyserPerSecondOfKey)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
} // namespace
