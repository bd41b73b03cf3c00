// Cost of the cut search and the channel cut of one channel at 48 kHz, with key and music of
// random shape: the solve on an evaluation hop (the level searched from the last level, from
// no cut, and a target out of reach), the solve on the other hops (the cut of the stored
// level), and the whole channel cut of a hop (strengths, solve, envelope, gains) in the
// frame stage's rhythm of one evaluation every 8 hops. Reported per call and, for the
// channel cut, as a share of one core for one channel (1500 hops a second).
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace
{
using namespace velmor::dsp;
using Bands = std::array<float, kPaddedBands>;

/** An engine and one channel's band values: a key over 200 Hz to 8 kHz, music everywhere. */
struct Scene
{
    explicit Scene (float musicOffsetDb)
    {
        for (int i = 0; i < kPaddedBands; ++i)
            engine->keyWeights[i] = i < engine->activeBands() ? 1.0f : 0.0f;
        engine->effectiveStartDb = -50.0f;
        engine->effectiveInvRange = 1.0f / 24.0f;

        std::mt19937 random (5);
        std::uniform_real_distribution<float> keyLevel (-35.0f, -10.0f);
        std::uniform_real_distribution<float> musicLevel (-40.0f, -5.0f);
        keyDb.fill (-150.0f);
        for (int i = 0; i < engine->activeBands(); ++i)
        {
            music[i] = std::pow (10.0f, 0.1f * (musicLevel (random) + musicOffsetDb));
            if (i >= 20 && i <= 52)
            {
                keyDb[i] = keyLevel (random);
                keyProfile[i] = std::pow (10.0f, 0.1f * keyDb[i]);
                strength[i] = 1.0f;
            }
        }
    }

    [[nodiscard]] ChannelCutInputs inputs (bool evaluate) const
    {
        return { keyDb.data(), keyProfile.data(), nullptr, music.data(), -1.0f, evaluate, evaluate };
    }

    void solve (bool evaluate)
    {
        float without = -1.0f;
        const float* key = nullptr;
        const float* weights = nullptr;
        bool audible = false;
        engine->solveClarityCut (0, inputs (evaluate), strength.data(), cut.data(), without, key, weights, audible);
        benchmark::DoNotOptimize (cut.data());
    }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Bands keyDb {}, keyProfile {}, music {}, strength {}, cut {};
};

void perCall (benchmark::State& state)
{
    state.counters["ns/call"] = benchmark::Counter (1e-9, benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}

void solveWarm (benchmark::State& state)
{
    Scene s (-4.0f);
    s.solve (true);
    for (auto _ : state)
        s.solve (true);
    state.counters["level dB"] = s.engine->cutLevelDb[0];
    state.counters["missed"] = s.engine->targetMissedNow ? 1.0 : 0.0;
    perCall (state);
}
BENCHMARK (solveWarm);

void solveCold (benchmark::State& state)
{
    Scene s (-4.0f);
    for (auto _ : state)
    {
        s.engine->cutLevelDb[0] = -100.0f;
        s.solve (true);
    }
    perCall (state);
}
BENCHMARK (solveCold);

void solveTargetMissed (benchmark::State& state)
{
    Scene s (30.0f);
    for (auto _ : state)
        s.solve (true);
    state.counters["missed"] = s.engine->targetMissedNow ? 1.0 : 0.0;
    perCall (state);
}
BENCHMARK (solveTargetMissed);

void solveWithoutEvaluation (benchmark::State& state)
{
    Scene s (-4.0f);
    s.solve (true);
    for (auto _ : state)
        s.solve (false);
    perCall (state);
}
BENCHMARK (solveWithoutEvaluation);

void channelCutHop (benchmark::State& state)
{
    Scene s (-4.0f);
    int hop = 0;
    for (auto _ : state)
    {
        float deepest = 0.0f, without = -1.0f, with = -1.0f;
        s.engine->computeChannelCut (0, s.inputs (hop++ % 8 == 0), deepest, without, with);
        benchmark::DoNotOptimize (deepest);
    }
    perCall (state);
    // 1500 hops a second at 48 kHz: seconds of work per second of audio, for one channel.
    state.counters["core share"] = benchmark::Counter (1.0 / 1500.0, benchmark::Counter::kIsIterationInvariantRate
                                                                         | benchmark::Counter::kInvert);
}
BENCHMARK (channelCutHop);
} // namespace
