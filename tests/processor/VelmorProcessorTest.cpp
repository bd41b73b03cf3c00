// The processor's audio path as a host drives it: bus layouts, latency, the delay of the
// output, the key from the sidechain and from a Link group, the mirror test, bypass, and
// finite output at every sample rate and block size.
#include "tests/processor/ProcessorTestSupport.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

namespace velmor::testing
{
namespace
{
// Drives VelmorProcessor with generated signals and compares what comes out with what went in. A
// signal is a function of channel and sample index; BlockRunner feeds one as the main input and
// one as the key, and keeps the output so that it can be looked up by absolute position. Level
// tests measure single partials once the output has settled, mostly against a second processor
// that gets the same music without a key. Latency tests depend on order: after a parameter
// changes, the reported latency follows at the timer tick, at updateLatency or at prepare, not
// before.
constexpr double rate = 48000.0;

/** Music with a partial in the key's band (1 kHz) and one far from it (4 kHz). */
constexpr double musicAmplitude = 0.3;
const auto music = sines ({ { 1000.0, musicAmplitude }, { 4000.0, musicAmplitude } }, rate);
/** A key in one band that the music masks by 10 dB: near enough for a cut to free it. */
constexpr double keyAmplitude = 0.1;
// 0.1 against 0.3 is 20 * log10 (1/3), about -9.5 dB.
const auto keySine = sines ({ { 1000.0, keyAmplitude } }, rate);

constexpr int seconds3 = 3 * 48000;
// The last half second, samples 120000 to 144000. The 24000 samples hold exactly 500 periods of 1
// kHz and 2000 of 4 kHz, so neither partial leaks into the measurement of the other.
constexpr std::size_t tailFrom = static_cast<std::size_t> (seconds3 - 24000);
constexpr std::size_t tailTo = static_cast<std::size_t> (seconds3);

// Reads the first output channel only, and needs a runner that has already produced seconds3
// samples.
[[nodiscard]] double levelAt (const BlockRunner& runner, double frequency)
{
    return amplitudeAt (runner.output[0], frequency, rate, tailFrom, tailTo);
}

/** The position of the largest magnitude in x. */
[[nodiscard]] std::size_t peakIndex (const std::vector<float>& x)
{
    // Of equal magnitudes the first one wins, and an empty vector gives 0.
    return static_cast<std::size_t> (std::max_element (x.begin(), x.end(), [] (float a, float b)
                                                       { return std::abs (a) < std::abs (b); })
                                     - x.begin());
}

[[nodiscard]] Signal impulseAt (std::int64_t at)
{
    // Captures the position by value, because the returned function outlives this call. The
    // channel is ignored, so every channel gets the impulse at the same sample.
    return [at] (int, std::int64_t n) { return n == at ? 1.0f : 0.0f; };
}
} // namespace

//==============================================================================
struct LayoutCase
{
    // Becomes part of the test's name, so it has to be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    int mainIn;
    int mainOut;
    int key; // -1: no sidechain bus in the layout, 0: disabled
    bool supported;
};

class BusLayouts : public ProcessorTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (BusLayouts, mainMonoOrStereoWithEqualOutputAndAnOptionalMonoOrStereoKeyAreTheOnlyOnesSupported)
{
    const auto& c = GetParam();
    VelmorProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (c.mainIn));
    // A layout without a sidechain bus and one whose sidechain bus has no channels are different
    // layouts, and both have to be accepted.
    if (c.key >= 0)
        layout.inputBuses.add (channelSet (c.key));
    layout.outputBuses.add (channelSet (c.mainOut));
    EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
}

INSTANTIATE_TEST_SUITE_P (Processor, BusLayouts,
                          ::testing::Values (LayoutCase { "monoMonoKeyMono", 1, 1, 1, true },
                                             LayoutCase { "monoMonoKeyStereo", 1, 1, 2, true },
                                             LayoutCase { "stereoStereoKeyStereo", 2, 2, 2, true },
                                             LayoutCase { "stereoStereoKeyMono", 2, 2, 1, true },
                                             LayoutCase { "stereoStereoKeyDisabled", 2, 2, 0, true },
                                             LayoutCase { "monoMonoKeyDisabled", 1, 1, 0, true },
                                             LayoutCase { "stereoWithoutSidechainBus", 2, 2, -1, true },
                                             LayoutCase { "monoInStereoOut", 1, 2, 2, false },
                                             LayoutCase { "stereoInMonoOut", 2, 1, 2, false },
                                             LayoutCase { "quadMain", 4, 4, 2, false },
                                             LayoutCase { "mainDisabled", 0, 0, 2, false },
                                             LayoutCase { "quadKey", 2, 2, 4, false },
                                             LayoutCase { "surroundKey", 2, 2, 6, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (ProcessorTest, theLatencyFollowsTheLookaheadAtTheNextTimerTick)
{
    VelmorProcessor processor;
    prepare (processor, rate, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    setParameter (processor, "lookahead", 10.0f);
    EXPECT_EQ (processor.getLatencySamples(), 0) << "the latency changes with the tick, not before";
    processor.timerCallback();
    // 10 ms at 48 samples per millisecond.
    EXPECT_EQ (processor.getLatencySamples(), 480);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.31, 1e-6);

    setParameter (processor, "lookahead", 30.0f);
    // Called directly, this does the work of the tick: 30 ms becomes 1440 samples without a timer
    // callback.
    processor.updateLatency();
    EXPECT_EQ (processor.getLatencySamples(), 1440);
}

TEST_F (ProcessorTest, theSendRoleReportsNoLatency)
{
    VelmorProcessor processor;
    setParameter (processor, "lookahead", 10.0f);
    prepare (processor, rate, 512);
    EXPECT_EQ (processor.getLatencySamples(), 480);

    // The lookahead stays at 10 ms throughout, so the 0 after the tick comes from the link role
    // alone.
    setParameter (processor, "link", 1.0f);
    setParameter (processor, "linkrole", 1.0f);
    processor.timerCallback();
    EXPECT_EQ (processor.getLatencySamples(), 0);

    setParameter (processor, "linkrole", 0.0f); // receiving again: the lookahead is back
    processor.timerCallback();
    EXPECT_EQ (processor.getLatencySamples(), 480);
}

TEST_F (ProcessorTest, prepareToPlayReportsTheLookaheadAtTheNewRate)
{
    VelmorProcessor processor;
    setParameter (processor, "lookahead", 10.0f);
    prepare (processor, 96000.0, 512);
    // No tick is needed after a prepare. 10 ms is 960 samples at 96 kHz and 441 at 44.1 kHz, and
    // the second prepare replaces the value of the first.
    EXPECT_EQ (processor.getLatencySamples(), 960);
    prepare (processor, 44100.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 441);
}

class OutputDelay : public ProcessorTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (OutputDelay, theOutputIsTheInputDelayedByExactlyTheReportedLatency)
{
    VelmorProcessor processor;
    setParameter (processor, "lookahead", GetParam());
    prepare (processor, rate, 256);
    const int latency = processor.getLatencySamples();

    // Bypass must delay as well, since the host goes on compensating for the reported latency
    // while the plug-in is bypassed.
    for (const bool bypassed : { false, true })
    {
        setParameter (processor, "bypass", bypassed ? 1.0f : 0.0f);
        // The same processor serves both rounds, so what the first left in its delay must go
        // before the second starts.
        processor.reset();
        BlockRunner runner (processor, 256);
        runner.run (48000, 256, silence(), silence()); // lets a bypass ramp settle
        // The impulse goes in at 49000 and 4096 samples are run from 48000 on. At the longest
        // lookahead, 1440 samples, it comes out at 50440, well before the end at 52096.
        const std::int64_t at = runner.position + 1000;
        runner.run (4096, 256, impulseAt (at), silence());
        const auto& out = runner.output[0];
        const auto peak = peakIndex (out);
        EXPECT_EQ (static_cast<std::int64_t> (peak), at + latency) << "bypassed " << bypassed;
        EXPECT_NEAR (out[peak], 1.0f, 1e-3f) << "bypassed " << bypassed;
    }
}

// The cast cuts off fractions, so 10.0 and 10.5 would get the same name; keep the values whole.
INSTANTIATE_TEST_SUITE_P (Processor, OutputDelay, ::testing::Values (0.0f, 10.0f, 30.0f),
                          [] (const auto& testCase) { return "lookahead" + std::to_string (static_cast<int> (testCase.param)) + "ms"; });

/** White noise as a function of the sample index, so that any earlier input can be recomputed. */
[[nodiscard]] float noiseAt (std::int64_t n)
{
    // Unsigned multiplication wraps by definition, so an index gives the same value on every call
    // and platform. The result lies in -0.5..0.5; index 0, for example, gives -0.5.
    auto x = static_cast<std::uint32_t> (n) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float> (x) / 4294967296.0f - 0.5f;
}

class RoleSwitchDelay : public ProcessorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (RoleSwitchDelay, theDelayInForceIsAlwaysTheReportedLatencyAcrossLinkRoleSwitches)
{
    const bool bypassed = GetParam();
    VelmorProcessor processor;
    setParameter (processor, "lookahead", 10.0f);
    setParameter (processor, "link", 1.0f); // group A, receiving
    setParameter (processor, "bypass", bypassed ? 1.0f : 0.0f);
    prepare (processor, rate, 256, 2, 0); // no key: nothing is cut, only delayed
    ASSERT_EQ (processor.getLatencySamples(), 480);

    BlockRunner runner (processor, 256);
    // Interleaves the channels: sample 5 uses index 10 on the left and 11 on the right. The two
    // carry different noise, so swapped channels would show.
    const Signal noise = [] (int channel, std::int64_t n) { return noiseAt (2 * n + channel); };
    constexpr int fadeSamples = 8 * 48; // a change of the lookahead fades over 8 ms

    // Every output sample of every block, once `settle` samples of the stage have passed, is
    // the input delayed by the latency the host was told while that block ran.
    const auto runStage = [&] (const char* stage, int blocks, int settle)
    {
        const std::int64_t stageStart = runner.position;
        for (int b = 0; b < blocks; ++b)
        {
            // Read before the block runs, as the latency changes only between blocks here, when
            // the test calls the timer callback.
            const int latency = processor.getLatencySamples();
            const std::int64_t from = runner.position;
            runner.block (256, noise, silence());
            // With settle at 384 and blocks of 256, the first block of a stage is not checked and
            // the second only from its sample 128 on.
            for (std::int64_t j = std::max (from, stageStart + settle); j < runner.position; ++j)
                for (int c = 0; c < 2; ++c)
                {
                    // Until as many samples as the latency have gone in, the delay has only
                    // silence to give: samples 0 to 479 of the first stage.
                    const float expected = j >= latency ? noise (c, j - latency) : 0.0f;
                    // Compared without a tolerance: where nothing is cut, the input has to pass
                    // bit for bit. A failure ends this stage only, and the stages after it still
                    // run.
                    ASSERT_EQ (runner.output[static_cast<std::size_t> (c)][static_cast<std::size_t> (j)], expected)
                        << stage << ": sample " << j << ", channel " << c << ", latency " << latency;
                }
        }
    };

    runStage ("receiving", 40, 0);

    // The role moves at once, the latency with the next timer tick: until then the engine
    // keeps delaying by what the host compensates.
    setParameter (processor, "linkrole", 1.0f);
    // No settling time is allowed, because the role change alone must not start a fade of the
    // delay.
    runStage ("sending, before the tick", 20, 0);
    EXPECT_EQ (processor.getLatencySamples(), 480);
    processor.timerCallback();
    EXPECT_EQ (processor.getLatencySamples(), 0) << "a sender adds no delay";
    // Now the latency really goes from 480 to 0, so the fade is left out of the comparison.
    runStage ("sending, after the tick", 20, fadeSamples);

    setParameter (processor, "linkrole", 0.0f);
    runStage ("receiving again, before the tick", 20, 0);
    processor.timerCallback();
    EXPECT_EQ (processor.getLatencySamples(), 480);
    runStage ("receiving again, after the tick", 20, fadeSamples);
}

INSTANTIATE_TEST_SUITE_P (Processor, RoleSwitchDelay, ::testing::Bool(),
                          [] (const auto& testCase) { return testCase.param ? std::string ("bypassed") : std::string ("processing"); });

//==============================================================================
TEST_F (ProcessorTest, aKeyOnTheSidechainDucksTheMusicInTheKeysBandOnly)
{
    VelmorProcessor keyed;
    VelmorProcessor unkeyed;
    prepare (keyed, rate, 512);
    prepare (unkeyed, rate, 512);
    BlockRunner withKey (keyed, 512);
    BlockRunner withoutKey (unkeyed, 512);
    withKey.run (seconds3, 512, music, keySine);
    withoutKey.run (seconds3, 512, music, silence());

    // Dividing by the run without a key cancels whatever else the processing does to the level. -2
    // dB means a gain below about 0.79.
    const double duckDb = decibels (levelAt (withKey, 1000.0) / levelAt (withoutKey, 1000.0));
    const double farDb = decibels (levelAt (withKey, 4000.0) / levelAt (withoutKey, 4000.0));
    EXPECT_LT (duckDb, -2.0);
    EXPECT_GT (farDb, -0.5);
    // The ratio alone would not show a cut that both runs share, so the level is also checked
    // against the input.
    EXPECT_NEAR (levelAt (withoutKey, 1000.0), musicAmplitude, 0.01) << "no key, no cut";
    EXPECT_FALSE (keyed.keyMirrorsInput.load());
}

TEST_F (ProcessorTest, aSidechainThatMirrorsTheInputIsIgnored)
{
    VelmorProcessor mirrored;
    VelmorProcessor unkeyed;
    prepare (mirrored, rate, 512);
    prepare (unkeyed, rate, 512);
    BlockRunner withMirror (mirrored, 512);
    BlockRunner withoutKey (unkeyed, 512);

    withMirror.block (512, music, music);
    EXPECT_TRUE (mirrored.keyMirrorsInput.load()) << "from the first block on";

    // One block has already run, so 512 fewer samples give both runners the same length and the
    // same tail.
    withMirror.run (seconds3 - 512, 512, music, music);
    withoutKey.run (seconds3, 512, music, silence());
    EXPECT_TRUE (mirrored.keyMirrorsInput.load());
    EXPECT_NEAR (decibels (levelAt (withMirror, 1000.0) / levelAt (withoutKey, 1000.0)), 0.0, 0.1);
}

TEST_F (ProcessorTest, aMirroringKeyStaysIgnoredForThreeBlocksAfterItChanges)
{
    VelmorProcessor processor;
    prepare (processor, rate, 256);
    BlockRunner runner (processor, 256);
    runner.block (256, music, music);
    ASSERT_TRUE (processor.keyMirrorsInput.load());

    // Silent input says nothing: the hold stays at 8.
    runner.block (256, silence(), keySine);
    EXPECT_TRUE (processor.keyMirrorsInput.load());

    // Hold 6, 4, 2, then 0.
    const std::array<bool, 4> expected { true, true, true, false };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        runner.block (256, music, keySine);
        EXPECT_EQ (processor.keyMirrorsInput.load(), expected[i]) << "block " << i + 1;
    }
}

TEST_F (ProcessorTest, aMonoInputIsComparedWithBothKeyChannels)
{
    VelmorProcessor processor;
    prepare (processor, rate, 256, 1, 2);
    BlockRunner runner (processor, 256);
    runner.block (256, music, music);
    EXPECT_TRUE (processor.keyMirrorsInput.load()) << "both key channels carry the input";

    VelmorProcessor other;
    prepare (other, rate, 256, 1, 2);
    BlockRunner half (other, 256);
    // The first key channel equals the input and the second does not. Comparing only the first
    // would take this key for a mirror and ignore it.
    const Signal oneChannelDiffers = [] (int channel, std::int64_t n)
    { return channel == 0 ? music (0, n) : keySine (0, n); };
    half.block (256, music, oneChannelDiffers);
    EXPECT_FALSE (other.keyMirrorsInput.load()) << "the second key channel is something else";
}

TEST_F (ProcessorTest, aDisabledSidechainGivesNoKeyAndNoMirror)
{
    VelmorProcessor processor;
    prepare (processor, rate, 256, 2, 0);
    // These are the two main channels alone; a disabled sidechain adds none to the buffer.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    BlockRunner runner (processor, 256);
    runner.run (2048, 256, music, silence());
    EXPECT_FALSE (processor.keyMirrorsInput.load());
    EXPECT_FALSE (processor.engine.display.keyConnected.load());
}

//==============================================================================
TEST_F (ProcessorTest, aLinkReceiverDucksWhereTheSendersKeyIs)
{
    VelmorProcessor sender;
    VelmorProcessor receiver;
    VelmorProcessor unlinked;
    // Prepared without sidechain channels, so a cut in the receiver can only come from the link.
    for (auto* p : { &sender, &receiver, &unlinked })
        prepare (*p, rate, 512, 2, 0);

    setParameter (sender, "link", 1.0f); // group A
    setParameter (sender, "linkrole", 1.0f);
    setParameter (sender, "lookahead", 10.0f);
    setParameter (receiver, "link", 1.0f);
    setParameter (receiver, "linkrole", 0.0f);
    for (auto* p : { &receiver, &unlinked, &sender }) // the sender counts the receivers last
        p->timerCallback();
    EXPECT_EQ (sender.getLatencySamples(), 0) << "a sender adds no delay";
    EXPECT_EQ (sender.receiversFed.load(), 1);

    BlockRunner senderRun (sender, 512);
    BlockRunner receiverRun (receiver, 512);
    BlockRunner unlinkedRun (unlinked, 512);
    // 281 blocks of 512 fall short of 144000 samples, so the loop makes 282 rounds and the tail is
    // fully covered.
    for (int done = 0; done < seconds3; done += 512)
    {
        // The sender goes first in each round, so its key for this stretch is there before the
        // receiver's block runs.
        senderRun.block (512, keySine, silence());
        receiverRun.block (512, music, silence());
        unlinkedRun.block (512, music, silence());
    }

    EXPECT_EQ (receiver.sendersHeard.load(), 1);
    EXPECT_EQ (unlinked.sendersHeard.load(), 0);
    EXPECT_LT (decibels (levelAt (receiverRun, 1000.0) / levelAt (unlinkedRun, 1000.0)), -2.0);
    EXPECT_GT (decibels (levelAt (receiverRun, 4000.0) / levelAt (unlinkedRun, 4000.0)), -0.5);

    // The sender makes no cut and adds no delay: its own track passes unchanged.
    EXPECT_NEAR (levelAt (senderRun, 1000.0), keyAmplitude, 0.001);
    const auto& out = senderRun.output[0];
    for (std::size_t i = tailFrom; i < tailFrom + 100; ++i)
        ASSERT_NEAR (out[i], keySine (0, static_cast<std::int64_t> (i)), 1e-4f) << i;

    // A bypassed sender leaves its group at once.
    setParameter (sender, "bypass", 1.0f);
    // The sender has to process a block to act on the bypass, and the receiver another to count
    // its senders again, in this order.
    senderRun.block (512, keySine, silence());
    receiverRun.block (512, music, silence());
    EXPECT_EQ (receiver.sendersHeard.load(), 0);
}

TEST_F (ProcessorTest, aThirtyThirdInstanceHasNoLinkSlotButProcessesNormally)
{
    // Keeps the instances alive, and with them their link slots, until the test ends; last is
    // built after them and finds none free.
    std::vector<std::unique_ptr<VelmorProcessor>> others;
    for (int i = 0; i < kLinkSlotCount; ++i)
        others.push_back (std::make_unique<VelmorProcessor>());

    VelmorProcessor last;
    setParameter (last, "link", 1.0f);
    last.timerCallback();
    prepare (last, rate, 512);
    BlockRunner runner (last, 512);
    runner.run (seconds3, 512, music, keySine);
    EXPECT_EQ (last.sendersHeard.load(), 0);
    // Measured against the known input amplitude: -2 dB of 0.3 is about 0.24.
    EXPECT_LT (decibels (levelAt (runner, 1000.0) / musicAmplitude), -2.0) << "the sidechain still ducks";
}

//==============================================================================
struct RateAndBlock
{
    double sampleRate;
    int blockSize;
};

class EveryRateAndBlockSize : public ProcessorTest, public ::testing::WithParamInterface<RateAndBlock>
{
};

TEST_P (EveryRateAndBlockSize, givesFiniteOutputInEveryRoleAndMode)
{
    const auto [sampleRate, blockSize] = GetParam();
    VelmorProcessor processor;
    setParameter (processor, "lookahead", 5.0f);
    setParameter (processor, "stereo", 1.0f);
    prepare (processor, sampleRate, 512); // blocks of 4096 are larger than prepared
    BlockRunner runner (processor, blockSize);

    // The fixed seed makes a failure repeatable. Values are drawn in the order of the calls, so
    // unlike noiseAt this noise cannot be recomputed from an index, which is enough for a check of
    // finiteness.
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const Signal noisy = [&] (int, std::int64_t) { return noise (random); };
    const auto key = sines ({ { 700.0, 0.5 }, { 3100.0, 0.2 } }, sampleRate);
    const int quarterSecond = static_cast<int> (sampleRate / 4);

    runner.run (quarterSecond, blockSize, noisy, key);
    // There is no reset between the stages, so bypass and link change while audio is running and
    // their transitions are checked too.
    setParameter (processor, "bypass", 1.0f);
    runner.run (quarterSecond / 4, blockSize, noisy, key);
    setParameter (processor, "bypass", 0.0f);
    setParameter (processor, "link", 2.0f);
    runner.run (quarterSecond / 4, blockSize, noisy, key);

    // Checks the whole output rather than the tail, so a bad value in a start or a transition is
    // caught; the message names the first such sample of the channel.
    for (const auto& channel : runner.output)
        for (std::size_t i = 0; i < channel.size(); ++i)
            ASSERT_TRUE (std::isfinite (channel[i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Processor, EveryRateAndBlockSize,
                          ::testing::ValuesIn ([]
                                               {
                                                   // Run once when the tests are registered: 3 rates by
                                                   // 5 block sizes make 15 cases, with names such as
                                                   // 44100Hz_7samples.
                                                   std::vector<RateAndBlock> cases;
                                                   for (const double r : { 44100.0, 48000.0, 96000.0 })
                                                       for (const int b : { 1, 7, 64, 512, 4096 })
                                                           cases.push_back ({ r, b });
                                                   return cases;
                                               }()),
                          [] (const auto& testCase)
                          {
                              return std::to_string (static_cast<int> (testCase.param.sampleRate)) + "Hz_"
                                     + std::to_string (testCase.param.blockSize) + "samples";
                          });

//==============================================================================
TEST_F (ProcessorTest, anEmptyBlockIsLeftAlone)
{
    VelmorProcessor processor;
    prepare (processor, rate, 512);
    // Four channels, as with a stereo main input and a stereo key, but no samples. The frame
    // counter staying at 0 shows that no frame was processed.
    juce::AudioBuffer<float> empty (4, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.engine.display.frameCounter.load(), 0);
}

TEST_F (ProcessorTest, thePluginEntryPointMakesAnAlignedProcessorWithItsOwnBypass)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    // Plain operator new usually guarantees only 16 bytes, so an object that needs 32 must be
    // allocated with its alignment respected.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (processor.get()) % 32, 0u);
    EXPECT_EQ (processor->getName(), "Velmor");
    ASSERT_NE (processor->getBypassParameter(), nullptr);
    // The cast to a reference throws if the entry point returns another type, which fails the test
    // instead of reading through a null pointer.
    EXPECT_EQ (processor->getBypassParameter(), dynamic_cast<VelmorProcessor&> (*processor).parameters.getParameter ("bypass"));
    EXPECT_EQ (processor->getBusCount (true), 2);
    EXPECT_EQ (processor->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_TRUE (processor->hasEditor());
}
} // namespace velmor::testing
