// Cost of the whole engine, driven as the processor drives it: settings copied in before every
// block, then one process call, with the parameter defaults. Reports the real-time factor, the
// mean, 99th-percentile and worst block time, how many blocks took more than three times the
// mean, and the cost as a multiple of the bare bell cascade (the floor: the same rate and
// channels, gains gliding every hop) measured in the same run. The main case is 48 kHz
// stereo, Linked, a steady stereo key, Ignore Noise 0, blocks of 512; each other case changes
// one thing. No editor is open (the key's spectrum is analysed only while Ignore Noise is
// above 0).
#include "bench/support/BenchSignals.h"
#include "engine/Engine.h"
#include "tests/support/DefaultParameters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace velmor::dsp;
using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

enum class Key
{
    absent,
    steady, // tones and noise in the voice range, constant level
    bursty  // the same, switched on and off every 150 ms
};

struct Case
{
    double sampleRate = 48000.0;
    int mainChannels = 2;
    int stereo = kStereoLinked;
    Key key = Key::steady;
    float tonal = 0.0f;
    int blockSize = 512;
};

using Signals = velmor::bench::BenchSignals;

const Signals& signalsAt (double sampleRate)
{
    return Signals::at (sampleRate);
}

/** Nanoseconds per sample frame of the bare bell cascade at a rate, gains gliding every hop
    (cuts of 1 to 11 dB, about 0.02 dB per hop, worked out before the timing starts), the
    best of five runs of half a second of audio. Measured again beside every engine case, so
    a busy machine slows both alike. */
double cascadeFloorNs (double sampleRate, int channels)
{
    BandLayout layout;
    designBandLayout (layout, sampleRate);
    const int hop = std::clamp (int (std::lround (sampleRate / 1500.0)), 8, 256);
    BellCascade cascade;
    cascade.setup (layout, hop / sampleRate);
    const Signals& s = signalsAt (sampleRate);
    const int hopsPerRun = int (0.5 * sampleRate) / hop;
    constexpr int patternHops = 1500; // the gain pattern repeats after this many hops
    std::vector<float> gains ((size_t) (patternHops * 2 * kPaddedBands));
    for (int h = 0; h < patternHops; ++h)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kPaddedBands; ++i)
                gains[(size_t) ((h * 2 + c) * kPaddedBands + i)]
                    = float (-6.0 - 5.0 * std::sin (2 * kPi * h / double (patternHops) + 0.4 * i + c));
    double work[2][256];
    double best = 1e30;
    int position = 0;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        for (int h = 0; h < hopsPerRun; ++h)
        {
            for (int c = 0; c < channels; ++c)
            {
                cascade.setBandGains (c, gains.data() + ((h % patternHops) * 2 + c) * kPaddedBands, hop);
                for (int j = 0; j < hop; ++j)
                    work[c][j] = s.music[c][(size_t) (position + j)];
            }
            if (channels == 2)
                cascade.processStereo (work[0], work[1], hop);
            else
                cascade.processMono (work[0], hop);
            benchmark::DoNotOptimize (work);
            position = (position + hop) % (s.length - hop);
        }
        const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
        best = std::min (best, ns / (double (hopsPerRun) * hop));
    }
    return best;
}

void runEngine (benchmark::State& state, const Case& c)
{
    ParameterSnapshot settings = velmor::testing::defaultParameterSnapshot();
    settings.stereo = c.stereo;
    settings.tonal = c.tonal;
    const int keyChannels = c.key == Key::absent ? 0 : 2;
    auto engine = std::make_unique<Engine>();
    engine->prepare (c.sampleRate, c.mainChannels, keyChannels);
    engine->analyseKey.store (false); // no editor open
    engine->setSettings (settings);
    engine->reset();

    const Signals& s = signalsAt (c.sampleRate);
    const auto& key = c.key == Key::bursty ? s.burstyKey : s.steadyKey;
    std::vector<float> block[2] { std::vector<float> ((size_t) c.blockSize), std::vector<float> ((size_t) c.blockSize) };
    float* main[2] { block[0].data(), block[1].data() };
    const float* keyPointers[2] {};
    int position = 0;

    const auto processBlock = [&]
    {
        for (int ch = 0; ch < c.mainChannels; ++ch)
            std::memcpy (block[ch].data(), s.music[ch].data() + position, sizeof (float) * (size_t) c.blockSize);
        for (int ch = 0; ch < keyChannels; ++ch)
            keyPointers[ch] = key[ch].data() + position;
        engine->setSettings (settings);
        engine->process (main, c.mainChannels, keyChannels > 0 ? keyPointers : nullptr, keyChannels, c.blockSize,
                         nullptr);
        benchmark::DoNotOptimize (block[0].data());
        position += c.blockSize;
        if (position + c.blockSize > s.length)
            position = 0;
    };

    // Two seconds to settle (learned sensitivity, envelopes, key profiles).
    for (int done = 0; done < int (2.0 * c.sampleRate); done += c.blockSize)
        processBlock();

    std::vector<double> times;
    times.reserve (1 << 20);
    for (auto _ : state)
    {
        const auto start = Clock::now();
        processBlock();
        const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
        if (times.size() < times.capacity())
            times.push_back (ns);
    }

    std::vector<double> sorted = times;
    std::sort (sorted.begin(), sorted.end());
    double total = 0.0;
    for (double t : times)
        total += t;
    const double mean = total / double (std::max<size_t> (times.size(), 1));
    const double p99 = sorted.empty() ? 0.0 : sorted[(size_t) (0.99 * double (sorted.size() - 1))];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    const double blockNs = 1e9 * c.blockSize / c.sampleRate;
    const double nsPerFrame = mean / c.blockSize;
    // Blocks above three times the mean: a few stray ones are the machine (another process or
    // the host taking the core for a while), a share that grows with the run is the engine.
    const auto over3x = std::count_if (times.begin(), times.end(), [mean] (double t) { return t > 3.0 * mean; });

    state.counters["realtime_x"] = blockNs / mean;
    state.counters["mean_us"] = mean * 1e-3;
    state.counters["p99_us"] = p99 * 1e-3;
    state.counters["worst_us"] = worst * 1e-3;
    state.counters["worst_over_mean"] = worst / mean;
    state.counters["blocks_over_3x"] = double (over3x);
    state.counters["blocks"] = double (times.size());
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["x_cascade"] = nsPerFrame / cascadeFloorNs (c.sampleRate, c.mainChannels);
}

void registerCases()
{
    struct Named
    {
        const char* name;
        Case c;
    };
    const Case main;
    const auto with = [&main] (auto change)
    {
        Case c = main;
        change (c);
        return c;
    };
    const Named cases[] = {
        { "main_48k_stereo_linked_steady_tonal0_b512", main },
        { "rate_44k1", with ([] (Case& c) { c.sampleRate = 44100.0; }) },
        { "rate_96k", with ([] (Case& c) { c.sampleRate = 96000.0; }) },
        { "mono", with ([] (Case& c) { c.mainChannels = 1; }) },
        { "mode_midside", with ([] (Case& c) { c.stereo = kStereoMidSide; }) },
        { "mode_leftright", with ([] (Case& c) { c.stereo = kStereoLeftRight; }) },
        { "key_absent", with ([] (Case& c) { c.key = Key::absent; }) },
        { "key_bursty", with ([] (Case& c) { c.key = Key::bursty; }) },
        { "tonal50", with ([] (Case& c) { c.tonal = 0.5f; }) },
        { "block32", with ([] (Case& c) { c.blockSize = 32; }) },
        { "block32_bursty_leftright", with ([] (Case& c) {
              c.blockSize = 32;
              c.key = Key::bursty;
              c.stereo = kStereoLeftRight;
          }) },
    };
    for (const Named& n : cases)
    {
        const Case c = n.c;
        benchmark::RegisterBenchmark ((std::string ("Engine/") + n.name).c_str(),
                                      [c] (benchmark::State& state) { runEngine (state, c); })
            ->MinTime (3.0)
            ->Unit (benchmark::kMicrosecond);
    }

    for (const auto& [rate, channels] : { std::pair { 44100.0, 2 }, { 48000.0, 2 }, { 48000.0, 1 }, { 96000.0, 2 } })
    {
        const std::string name = "CascadeFloor/" + std::to_string (int (rate)) + "Hz_" + (channels == 2 ? "stereo" : "mono");
        benchmark::RegisterBenchmark (name.c_str(), [rate = rate, channels = channels] (benchmark::State& state) {
            for (auto _ : state)
                state.counters["ns_per_frame"] = cascadeFloorNs (rate, channels);
        })->Iterations (1);
    }
}

const int registered = (registerCases(), 0);
} // namespace
