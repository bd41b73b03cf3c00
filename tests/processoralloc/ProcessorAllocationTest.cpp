// Checks that the processor's audio thread never allocates: processBlock at 44.1, 48 and
// 96 kHz with blocks of 1 to 4096 samples (more than prepared), with a sidechain key, in both
// Link roles, bypassed, and right after a restored state queued its key levels.
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <random>

namespace velmor::testing
{
namespace
{
/** A buffer of main and sidechain channels filled with noise, made before counting. */
[[nodiscard]] juce::AudioBuffer<float> noiseBuffer (const VelmorProcessor& processor, int numSamples, unsigned seed)
{
    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                     numSamples);
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < numSamples; ++s)
            buffer.setSample (c, s, noise (random));
    return buffer;
}

/** Allocations made by processBlock over a few blocks of each size (buffers made beforehand). */
[[nodiscard]] long allocationsWhileProcessing (VelmorProcessor& processor)
{
    std::vector<juce::AudioBuffer<float>> buffers;
    for (const int size : { 1, 7, 64, 512, 4096 })
        for (unsigned i = 0; i < 4; ++i)
            buffers.push_back (noiseBuffer (processor, size, i + static_cast<unsigned> (size)));
    juce::MidiBuffer midi;

    AllocationCounter counter;
    for (auto& buffer : buffers)
        processor.processBlock (buffer, midi);
    return counter.count();
}
} // namespace

TEST_F (ProcessorTest, theCounterSeesAllocations)
{
    AllocationCounter counter;
    auto processor = std::make_unique<VelmorProcessor>();
    EXPECT_GT (counter.count(), 0);
}

class ProcessorAllocation : public ProcessorTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (ProcessorAllocation, processingAllocatesNothingInAnyRoleOrMode)
{
    VelmorProcessor sender;
    VelmorProcessor receiver;
    prepare (sender, GetParam(), 512);
    prepare (receiver, GetParam(), 512);
    setParameter (sender, "link", 1.0f);
    setParameter (sender, "linkrole", 1.0f);
    setParameter (receiver, "link", 1.0f);
    setParameter (receiver, "lookahead", 12.0f);
    setParameter (receiver, "stereo", 1.0f);
    for (auto* p : { &receiver, &sender })
        p->timerCallback();
    receiver.openEditors = 1; // the key analysis runs too

    EXPECT_EQ (allocationsWhileProcessing (sender), 0);
    EXPECT_EQ (allocationsWhileProcessing (receiver), 0) << "receiving from a live sender";

    setParameter (receiver, "bypass", 1.0f);
    EXPECT_EQ (allocationsWhileProcessing (receiver), 0) << "bypassed";
    setParameter (receiver, "bypass", 0.0f);

    const auto chunk = chunkOfText (R"(<VelmorSession version="4"><Key autoStart="-40.0" autoRange="20.0" held="0.5"/></VelmorSession>)");
    receiver.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (allocationsWhileProcessing (receiver), 0) << "applying restored key levels";
    EXPECT_TRUE (receiver.engine.display.autoLearned.load());

    juce::AudioBuffer<float> buffer = noiseBuffer (receiver, 256, 9);
    juce::MidiBuffer midi;
    AllocationCounter counter;
    receiver.processBlockBypassed (buffer, midi);
    EXPECT_EQ (counter.count(), 0) << "processBlockBypassed";
}

INSTANTIATE_TEST_SUITE_P (Processor, ProcessorAllocation, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testCase) { return std::to_string (static_cast<int> (testCase.param)) + "Hz"; });
} // namespace velmor::testing
