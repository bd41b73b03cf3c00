// Checks that Engine::process allocates nothing, whatever it meets from block to block: every
// stereo mode and the switches between them (the stereo-mode crossfade copies the cascade),
// every listen mode, bypass, changes of the main and key channel counts, NaN and infinite
// samples, the key analyser's spectra, settings that change under way, and a Link tap.
#include "engine/Engine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DefaultParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::AllocationCounter;

/** A Link tap that serves a fixed frame and keeps the last one published, in fixed storage. */
class FixedTap : public LinkTap
{
public:
    FixedTap()
    {
        for (int i = 0; i < kPaddedBands; ++i)
            frame[i] = 1e-6f * float (1 + i % 7);
    }

    const float* fetch (int) noexcept override
    {
        ++fetches;
        return frame;
    }

    void publish (int, const float* bandPowers) noexcept override
    {
        for (int i = 0; i < kPaddedBands; ++i)
            published[i] = bandPowers[i];
    }

    float frame[kPaddedBands] {};
    float published[kPaddedBands] {};
    int fetches = 0;
};

/** What changes before block b of a run: the settings, the channel counts, the signal. */
struct Block
{
    ParameterSnapshot settings;
    int mainChannels = 2;
    int keyChannels = 2;
    bool brokenSamples = false; // NaN and infinity in the music and the key
};

struct Case
{
    const char* name;
    std::function<void (int block, Block&)> change;
    bool withTap = false;
};

constexpr int kBlocks = 48;
constexpr int kLongest = 1024;

/** Allocations made by process over a run of blocks of varying length (1 to 1024 samples);
    signals, buffers and settings are all made before counting starts. */
long allocationsWhileProcessing (const Case& c)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (48000.0, 2, 2);
    FixedTap tap;

    std::vector<Block> blocks ((size_t) kBlocks);
    for (int b = 0; b < kBlocks; ++b)
    {
        blocks[(size_t) b].settings = velmor::testing::defaultParameterSnapshot();
        c.change (b, blocks[(size_t) b]);
    }
    const int lengths[] { 512, 1, 7, 1024, 32, 100, 256, 33 };
    std::vector<float> signal[4];
    for (int ch = 0; ch < 4; ++ch)
    {
        signal[ch].resize (kLongest);
        for (int j = 0; j < kLongest; ++j)
            signal[ch][(size_t) j] = 0.3f * float (std::sin (0.05 * (j + 1) * (ch + 1)));
    }
    std::vector<float> main[2] { std::vector<float> (kLongest), std::vector<float> (kLongest) };
    std::vector<float> key[2] { std::vector<float> (kLongest), std::vector<float> (kLongest) };

    AllocationCounter counter;
    for (int b = 0; b < kBlocks; ++b)
    {
        const Block& block = blocks[(size_t) b];
        const int n = lengths[b % 8];
        for (int ch = 0; ch < 2; ++ch)
        {
            std::copy (signal[ch].begin(), signal[ch].begin() + n, main[ch].begin());
            std::copy (signal[ch + 2].begin(), signal[ch + 2].begin() + n, key[ch].begin());
        }
        if (block.brokenSamples)
        {
            main[0][0] = std::numeric_limits<float>::quiet_NaN();
            main[1][(size_t) n / 2] = std::numeric_limits<float>::infinity();
            key[0][(size_t) n - 1] = -std::numeric_limits<float>::infinity();
        }
        float* mainPointers[2] { main[0].data(), main[1].data() };
        const float* keyPointers[2] { key[0].data(), key[1].data() };
        engine->setSettings (block.settings);
        engine->process (mainPointers, block.mainChannels, block.keyChannels > 0 ? keyPointers : nullptr,
                         block.keyChannels, n, c.withTap ? &tap : nullptr);
    }
    const long allocations = counter.count();
    if (c.withTap)
    {
        EXPECT_GT (tap.fetches, 0); // the tap was really used
    }
    return allocations;
}

class ProcessAllocation : public ::testing::TestWithParam<Case>
{
};

TEST_P (ProcessAllocation, processAllocatesNothing)
{
    EXPECT_EQ (allocationsWhileProcessing (GetParam()), 0);
}

const Case kCases[] = {
    { "linked", [] (int, Block&) {} },
    { "stereoModesSwitchedUnderWay", [] (int b, Block& k) { k.settings.stereo = (b / 6) % 3; } },
    { "midSide", [] (int, Block& k) { k.settings.stereo = 1; } },
    { "leftRight", [] (int, Block& k) { k.settings.stereo = 2; } },
    { "listenModes", [] (int b, Block& k) { k.settings.listen = (b / 4) % 3; } },
    { "bypassOnAndOff", [] (int b, Block& k) { k.settings.bypass = (b / 5) % 2 == 1; } },
    { "mainChannelsChange", [] (int b, Block& k) { k.mainChannels = (b / 7) % 2 == 0 ? 2 : 1; } },
    { "keyChannelsChange", [] (int b, Block& k) { k.keyChannels = (b / 5) % 3; } },
    { "brokenSamples", [] (int b, Block& k) { k.brokenSamples = b % 3 == 1; } },
    { "keySpectraAndSettingsUnderWay",
      [] (int b, Block& k)
      {
          k.settings.tonal = 0.5f;
          k.settings.tails = 0.5f;
          k.settings.attack = 1.0f + float (b % 5);
          k.settings.lookahead = float (b % 4) * 5.0f;
          k.settings.output = -float (b % 3);
          k.settings.autotime = b % 2 == 0;
      } },
    { "linkTap", [] (int b, Block& k) { k.settings.stereo = (b / 12) % 3; }, true },
};

INSTANTIATE_TEST_SUITE_P (Situations, ProcessAllocation, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });
} // namespace
} // namespace velmor::dsp
