// Tests of the lookahead delay: whole-sample delays, the fade of a delay change, sizing and
// clamping.
#include "engine/LookaheadDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmor::dsp
{
namespace
{
// Sample j is (j + 1) / 8: exactly representable, distinct and never 0.
std::vector<float> ramp (int count, int from = 0)
{
    std::vector<float> x (static_cast<size_t> (count));
    for (int j = 0; j < count; ++j)
        x[size_t (j)] = float (from + j + 1) / 8.0f;
    return x;
}

// A delay prepared as at 48 kHz (30 ms of lookahead, an 8 ms fade), holding `samples`.
LookaheadDelay delayOf (int samples)
{
    LookaheadDelay delay;
    delay.prepare (1441, 384);
    delay.setDelay (samples);
    delay.clear(); // starts with the delay in force, no fade
    return delay;
}

TEST (LookaheadDelay, thirtyMillisecondsAtFortyEightKilohertzOutputsTheInput1440SamplesLater)
{
    LookaheadDelay delay = delayOf (1440);
    EXPECT_EQ (delay.bufferSize(), 2048);
    const std::vector<float> in = ramp (5000);
    std::vector<float> out (in.size());
    for (size_t done = 0; done < in.size(); done += 300)
        delay.process (in.data() + done, out.data() + done, int (std::min<size_t> (300, in.size() - done)));
    for (size_t j = 0; j < in.size(); ++j)
        ASSERT_EQ (out[j], j < 1440 ? 0.0f : in[j - 1440]) << j;
}

TEST (LookaheadDelay, aDelayOfZeroPassesTheInputInTheSameSampleAlsoInPlace)
{
    LookaheadDelay delay = delayOf (0);
    std::vector<float> x = ramp (100);
    const std::vector<float> in = x;
    delay.process (x.data(), x.data(), 100);
    EXPECT_EQ (x, in);
}

TEST (LookaheadDelay, aChangeFromZeroTo480FadesLinearlyOver384Samples)
{
    LookaheadDelay delay = delayOf (0);
    const std::vector<float> before = ramp (1000);
    std::vector<float> out (1000);
    delay.process (before.data(), out.data(), 1000);

    delay.setDelay (480);
    const std::vector<float> in = ramp (1000, 1000);
    delay.process (in.data(), out.data(), 1000);
    const auto input = [&] (int j) { return j >= 0 ? in[size_t (j)] : before[size_t (1000 + j)]; };

    EXPECT_EQ (out[0], input (0)); // the first sample after the change: the undelayed input
    for (int j = 1; j < 384; ++j)
    {
        const double fraction = double (384 - j) / 384.0; // share of the old (undelayed) signal
        const double expected = input (j - 480) + (input (j) - input (j - 480)) * fraction;
        EXPECT_NEAR (out[size_t (j)], expected, 1e-6 * input (j)) << j;
    }
    for (int j = 384; j < 1000; ++j) // from the 385th sample on: the 480-delayed signal
        ASSERT_EQ (out[size_t (j)], input (j - 480)) << j;
    EXPECT_EQ (delay.delaySamples(), 480);
}

TEST (LookaheadDelay, aChangeDuringAFadeRestartsTheFadeFromTheDelayInForce)
{
    LookaheadDelay delay = delayOf (100);
    const std::vector<float> in = ramp (4000);
    std::vector<float> out (4000);
    delay.process (in.data(), out.data(), 2000);
    delay.setDelay (300);
    delay.process (in.data() + 2000, out.data() + 2000, 100); // part of the way through the fade
    delay.setDelay (200);
    delay.process (in.data() + 2100, out.data() + 2100, 1900);
    // The new fade leaves delay 300 (the one in force), not 100, and arrives at 200.
    EXPECT_EQ (out[2100], in[2100 - 300]);
    EXPECT_NE (out[2100], in[2100 - 100]);
    for (int j = 2100 + 384; j < 4000; ++j)
        ASSERT_EQ (out[size_t (j)], in[size_t (j - 200)]) << j;
}

TEST (LookaheadDelay, clampsTheDelayToTheBufferAndSizesItToAPowerOfTwo)
{
    for (const auto& [longest, size] : { std::pair { 0, 2 }, { 1, 4 }, { 1441, 2048 }, { 2046, 2048 }, { 2047, 4096 } })
    {
        LookaheadDelay delay;
        delay.prepare (longest, 10);
        EXPECT_EQ (delay.bufferSize(), size) << longest;
        delay.setDelay (1 << 20);
        EXPECT_EQ (delay.delaySamples(), size - 2);
        delay.setDelay (-5);
        EXPECT_EQ (delay.delaySamples(), 0);
    }
    LookaheadDelay delay;
    delay.prepare (100, 0);
    EXPECT_EQ (delay.crossfadeSamples(), 1);
}

TEST (LookaheadDelay, clearSilencesTheBufferAndEndsAFade)
{
    LookaheadDelay delay = delayOf (10);
    const std::vector<float> in = ramp (50);
    std::vector<float> out (50);
    delay.process (in.data(), out.data(), 50);
    delay.setDelay (20);
    delay.clear();
    delay.process (in.data(), out.data(), 50);
    for (int j = 0; j < 50; ++j)
        ASSERT_EQ (out[size_t (j)], j < 20 ? 0.0f : in[size_t (j - 20)]) << j;
}

TEST (LookaheadDelay, passesTheInputThroughBeforeItIsPrepared)
{
    LookaheadDelay delay;
    const std::vector<float> in = ramp (64);
    std::vector<float> out (64, -1.0f);
    delay.process (in.data(), out.data(), 64);
    EXPECT_EQ (out, in);
}
} // namespace
} // namespace velmor::dsp
