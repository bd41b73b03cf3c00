// Checks that the processor's audio thread never allocates, locks or writes, whatever happened
// before the blocks: one table of events (every parameter, bypass, Link group and role,
// lookahead with its latency step, stereo and listen modes, the editor opening and closing, a
// restored state, restored key levels, a new sample rate with a new prepare), each followed
// by counted blocks of 1 to 4096 samples (more than prepared) through an instance and a Link
// partner in the other role.
#include "processor/Parameters.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

struct Counts
{
    long allocations = 0;
    long locks = 0;
    long writes = 0;
};

/** An instance, a Link partner and the blocks they are given, all made before counting. */
struct Rig
{
    Rig()
    {
        for (auto* p : { &instance, &partner })
            prepare (*p, 48000.0, 512);
        setParameter (partner, "link", 1.0f);
        setParameter (partner, "linkrole", 1.0f); // sends in group A
        setParameter (instance, "link", 1.0f);
        for (auto* p : { &instance, &partner })
            p->timerCallback();

        for (const int size : { 1, 7, 64, 512, 4096 })
            for (unsigned i = 0; i < 3; ++i)
                for (auto* buffers : { &instanceBlocks, &partnerBlocks })
                    buffers->push_back (noiseBuffer (instance, size, i + static_cast<unsigned> (size)));
    }

    /** The blocks through both, in turn, as one host's audio thread runs them. */
    [[nodiscard]] Counts countBlocks()
    {
        AllocationCounter counter;
        for (std::size_t b = 0; b < instanceBlocks.size(); ++b)
        {
            partner.processBlock (partnerBlocks[b], midi);
            instance.processBlock (instanceBlocks[b], midi);
        }
        instance.processBlockBypassed (instanceBlocks.front(), midi);
        return { counter.count(), counter.locks(), counter.writes() };
    }

    VelmorProcessor instance;
    VelmorProcessor partner;
    std::vector<juce::AudioBuffer<float>> instanceBlocks;
    std::vector<juce::AudioBuffer<float>> partnerBlocks;
    juce::MidiBuffer midi;
};

struct Event
{
    std::string name;
    std::function<void (Rig&)> apply;
};

/** A parameter set in real units, then the message thread's timer tick. */
[[nodiscard]] Event setting (const char* id, float value)
{
    return { std::string (id) + "=" + std::to_string (value), [id, value] (Rig& rig)
             {
                 setParameter (rig.instance, id, value);
                 rig.instance.timerCallback();
             } };
}

[[nodiscard]] std::vector<Event> events()
{
    std::vector<Event> table;
    table.push_back ({ "nothing", [] (Rig&) {} });

    // Every parameter away from its default and back, in normalised steps.
    for (const auto* id : parameterIds)
        for (const float normalised : { 0.77f, 0.0f, 1.0f })
            table.push_back ({ std::string (id) + " at " + std::to_string (normalised), [id, normalised] (Rig& rig)
                               {
                                   rig.instance.parameters.getParameter (id)->setValueNotifyingHost (normalised);
                                   rig.instance.timerCallback();
                               } });

    for (const float on : { 1.0f, 0.0f })
        table.push_back (setting ("bypass", on));
    for (const float mode : { 1.0f, 2.0f, 0.0f })
    {
        table.push_back (setting ("stereo", mode));
        table.push_back (setting ("listen", mode));
    }
    for (const float lookahead : { 12.0f, 30.0f, 0.0f, 5.0f })
        table.push_back (setting ("lookahead", lookahead));
    for (const float group : { 2.0f, 1.0f, 0.0f, 1.0f })
        for (const float role : { 1.0f, 0.0f })
        {
            table.push_back (setting ("link", group));
            table.push_back (setting ("linkrole", role));
        }

    table.push_back ({ "editor opened", [] (Rig& rig) { ASSERT_NE (rig.instance.createEditorIfNeeded(), nullptr); } });
    table.push_back ({ "editor closed", [] (Rig& rig) { delete rig.instance.getActiveEditor(); } });

    table.push_back ({ "state restored", [] (Rig& rig)
                       {
                           const auto saved = stateOf (rig.partner);
                           rig.instance.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                           rig.instance.timerCallback();
                       } });
    table.push_back ({ "key levels restored", [] (Rig& rig)
                       {
                           const auto chunk = chunkOfText (R"(<VelmorSession version="4"><Key autoStart="-40.0" autoRange="20.0" held="0.5"/></VelmorSession>)");
                           rig.instance.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
                       } });

    for (const double rate : { 96000.0, 44100.0, 48000.0 })
        table.push_back ({ "prepared at " + std::to_string (static_cast<int> (rate)) + " Hz", [rate] (Rig& rig)
                           {
                               for (auto* p : { &rig.instance, &rig.partner })
                                   prepare (*p, rate, 256);
                           } });
    return table;
}
} // namespace

TEST_F (ProcessorTest, theCounterSeesAllocations)
{
    AllocationCounter counter;
    auto processor = std::make_unique<VelmorProcessor>();
    EXPECT_GT (counter.count(), 0);
}

TEST_F (ProcessorTest, blocksAllocateLockAndWriteNothingAfterAnyEvent)
{
    Rig rig;
    for (const auto& event : events())
    {
        event.apply (rig);
        const auto counts = rig.countBlocks();
        EXPECT_EQ (counts.allocations, 0) << "after " << event.name;
        EXPECT_EQ (counts.locks, 0) << "after " << event.name;
        EXPECT_EQ (counts.writes, 0) << "after " << event.name;
    }
    EXPECT_TRUE (rig.instance.engine.display.autoLearned.load()) << "the restored key levels reached the engine";
}
} // namespace velmor::testing
