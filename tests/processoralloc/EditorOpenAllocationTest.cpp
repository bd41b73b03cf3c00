// With the editor open the engine runs its display analysis of the key: the audio path must
// still allocate nothing.
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "ui/VelmorEditor.h"

#include <algorithm>
#include <cmath>

namespace velmor::testing
{
namespace
{
TEST_F (ProcessorTest, processingWithTheEditorOpenAllocatesNothing)
{
    VelmorProcessor processor;
    prepare (processor, 48000.0, 512);
    VelmorEditor editor (processor);
    ASSERT_EQ (processor.openEditors.load(), 1);

    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, 0.3f * std::sin (0.01f * static_cast<float> (s * (c + 1))));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi); // the first block settles what it may set up

    long allocations = 0;
    {
        AllocationCounter counter;
        for (int block = 0; block < 50; ++block)
            processor.processBlock (buffer, midi);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
}
} // namespace
} // namespace velmor::testing
