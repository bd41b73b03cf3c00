#pragma once
// Helpers shared by the engine tests: the band layout at a rate, the band kernels held at one
// vector width, a prepared engine with given settings, deterministic test signals (tones at
// band centres, white and pink-ish noise), a runner that feeds whole signals through process
// in blocks of a chosen size, a Link tap that records its calls, and the display read out as
// one list of numbers.
#include "engine/Engine.h"
#include "engine/VectorKernels.h"
#include "tests/support/DefaultParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <memory>
#include <vector>

namespace velmor::testing
{
constexpr double kPi = 3.14159265358979323846;

using Channels = std::vector<std::vector<float>>;

/** The band layout at a sample rate. */
[[nodiscard]] inline dsp::BandLayout layoutAt (double sampleRate)
{
    dsp::BandLayout layout;
    dsp::designBandLayout (layout, sampleRate);
    return layout;
}

/** Runs the band kernels at most bits wide (128, 256 or 512) while it lives, and at the
    widest the processor has again afterwards. */
class KernelWidth
{
public:
    explicit KernelWidth (int bits) noexcept : asked (bits), inUse (dsp::limitKernelBits (bits)) {}
    ~KernelWidth() { dsp::limitKernelBits (512); }
    KernelWidth (const KernelWidth&) = delete;
    KernelWidth& operator= (const KernelWidth&) = delete;

    /** The kernels run at the width asked for: false where the processor lacks it. */
    [[nodiscard]] bool available() const noexcept { return inUse == asked; }

    /** The width in use, in bits. */
    [[nodiscard]] int bits() const noexcept { return inUse; }

private:
    int asked, inUse;
};

/** Centre frequency of band i in Hz. */
[[nodiscard]] inline double bandCentreHz (int band) { return 20.0 * std::exp2 (band / 6.0); }

/** An engine prepared for a rate and layout, with the settings applied and reset, as the
    processor leaves it before its first block. */
[[nodiscard]] inline std::unique_ptr<dsp::Engine> makeEngine (double sampleRate, int mainChannels, int keyChannels,
                                                              const dsp::ParameterSnapshot& settings)
{
    auto engine = std::make_unique<dsp::Engine>();
    engine->prepare (sampleRate, mainChannels, keyChannels);
    engine->setSettings (settings);
    engine->reset();
    return engine;
}

/** Uniform white noise in -1..1 from a fixed seed (xorshift32). */
class WhiteNoise
{
public:
    explicit WhiteNoise (std::uint32_t seed) : state (seed == 0 ? 1u : seed) {}

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float (double (state) / 2147483648.0 - 1.0);
    }

private:
    std::uint32_t state;
};

/** Noise falling about 3 dB per octave (three one-pole sections), roughly unit peak. */
class PinkNoise
{
public:
    explicit PinkNoise (std::uint32_t seed) : white (seed) {}

    float next()
    {
        const float w = white.next();
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        return 0.25f * (b0 + b1 + b2 + w * 0.1848f);
    }

private:
    WhiteNoise white;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** length samples of a sum of sines (frequency Hz, amplitude) at a rate. */
[[nodiscard]] inline std::vector<float> sines (int length, double sampleRate,
                                               const std::vector<std::pair<double, double>>& partials)
{
    std::vector<float> x ((size_t) length, 0.0f);
    for (int j = 0; j < length; ++j)
    {
        double v = 0.0;
        for (const auto& [f, a] : partials)
            v += a * std::sin (2.0 * kPi * f * j / sampleRate);
        x[(size_t) j] = float (v);
    }
    return x;
}

/** length samples of pink-ish noise at a gain. */
[[nodiscard]] inline std::vector<float> pinkNoise (int length, std::uint32_t seed, float gain)
{
    PinkNoise noise (seed);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = gain * noise.next();
    return x;
}

/** One process call on n samples of the signals from sample position on (main in place). */
inline void processSpan (dsp::Engine& engine, Channels& main, const Channels& key, int position, int n,
                         dsp::LinkTap* tap = nullptr)
{
    float* mainPointers[2] {};
    const float* keyPointers[2] {};
    for (size_t c = 0; c < main.size(); ++c)
        mainPointers[c] = main[c].data() + position;
    for (size_t c = 0; c < key.size(); ++c)
        keyPointers[c] = key[c].data() + position;
    engine.process (mainPointers, (int) main.size(), key.empty() ? nullptr : keyPointers, (int) key.size(), n, tap);
}

/** Feeds whole signals through process in blocks of blockSize (the last one shorter) and
    returns the output. beforeBlock (sample position) runs before each block, where the
    processor would apply its settings. */
inline Channels runBlocks (dsp::Engine& engine, Channels main, const Channels& key, int blockSize,
                           dsp::LinkTap* tap = nullptr, const std::function<void (int)>& beforeBlock = {})
{
    const int length = main.empty() ? 0 : (int) main[0].size();
    for (int done = 0; done < length; done += blockSize)
    {
        if (beforeBlock)
            beforeBlock (done);
        processSpan (engine, main, key, done, std::min (blockSize, length - done), tap);
    }
    return main;
}

/** Every field of the display as one list of numbers (flags and counts as 0 and 1 etc.). */
[[nodiscard]] inline std::vector<float> displayValues (const dsp::EngineDisplay& d)
{
    std::vector<float> v;
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        v.push_back (d.keyLevelDb[i].load());
        v.push_back (d.musicLevelDb[i].load());
        v.push_back (d.cutDb[0][i].load());
        v.push_back (d.cutDb[1][i].load());
        v.push_back (d.keyWeight[i].load());
        v.push_back (d.longTermKeyDb[i].load());
    }
    for (const std::atomic<float>* f : { &d.keyHistorySeconds, &d.keyPeakDb, &d.inputPeakDb, &d.outputPeakDb,
                                         &d.deepestCutDb, &d.clarityWithout, &d.clarityWith, &d.targetMissed,
                                         &d.limitIsMaxCut, &d.autoStartShown, &d.autoRangeShown, &d.essesActivity,
                                         &d.keyHolds, &d.heldAmount })
        v.push_back (f->load());
    v.push_back (d.autoLearned.load() ? 1.0f : 0.0f);
    v.push_back (d.keyConnected.load() ? 1.0f : 0.0f);
    v.push_back (d.linkDataPresent.load() ? 1.0f : 0.0f);
    v.push_back (float (d.activeBandCount.load()));
    v.push_back (float (d.cutChannelCount.load()));
    v.push_back (float (d.frameCounter.load()));
    return v;
}

/** The displayed cut of one channel, 61 bands. */
[[nodiscard]] inline std::vector<float> displayedCut (const dsp::EngineDisplay& d, int channel)
{
    std::vector<float> cut (dsp::kBandCount);
    for (int i = 0; i < dsp::kBandCount; ++i)
        cut[(size_t) i] = d.cutDb[channel][i].load();
    return cut;
}

/** A Link tap that records every call in order and serves one fixed frame (or none). */
class RecordingTap : public dsp::LinkTap
{
public:
    struct Call
    {
        bool isFetch;
        int offset;
    };

    const float* fetch (int sampleOffset) noexcept override
    {
        calls.push_back ({ true, sampleOffset });
        return frame.empty() ? nullptr : frame.data();
    }

    void publish (int sampleOffset, const float* bandPowers) noexcept override
    {
        calls.push_back ({ false, sampleOffset });
        published.assign (bandPowers, bandPowers + dsp::kPaddedBands);
    }

    std::vector<float> frame; // 64 powers served by fetch, or empty for none
    std::vector<Call> calls;
    std::vector<float> published;
};

/** Test names from a name field of the parameter, for parameterised suites. */
template <typename Case>
[[nodiscard]] std::string caseName (const ::testing::TestParamInfo<Case>& param)
{
    return std::string (param.param.name);
}
} // namespace velmor::testing
