// The undo history of sounds: one entry per changed sound, at most 100, undo and redo that
// return exactly to the sounds pushed, a lost redo branch after a new change, and host
// gestures around what undo and redo change.
#include "tests/processor/ProcessorTestSupport.h"

namespace velmor::testing
{
namespace
{
/** Counts the change gestures the host would see. */
struct GestureCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int begins = 0;
    int ends = 0;
};
} // namespace

TEST_F (ProcessorTest, aNewProcessorHoldsItsSoundAsTheOnlyEntry)
{
    VelmorProcessor processor;
    EXPECT_EQ (processor.history.getNumEntries(), 1);
    EXPECT_EQ (processor.history.getIndex(), 0);
    EXPECT_FALSE (processor.history.canUndo());
    EXPECT_FALSE (processor.history.canRedo());
    EXPECT_TRUE (processor.history.getEntry (0).isEquivalentTo (processor.presets.captureSound()));
}

TEST_F (ProcessorTest, pushingAnUnchangedSoundAddsNoEntry)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 12.0f);
    processor.history.push();
    processor.history.push();
    EXPECT_EQ (processor.history.getNumEntries(), 2);

    setParameter (processor, "listen", 2.0f); // not part of a sound
    processor.history.push();
    EXPECT_EQ (processor.history.getNumEntries(), 2);
}

TEST_F (ProcessorTest, theHistoryKeepsTheNewestHundredEntries)
{
    VelmorProcessor processor;
    for (int i = 1; i <= 101; ++i)
    {
        setParameter (processor, "release", 100.0f + static_cast<float> (i));
        processor.history.push();
    }

    EXPECT_EQ (processor.history.getNumEntries(), UndoHistory::maxEntries);
    EXPECT_EQ (processor.history.getIndex(), 99);
    // The reset entry and the first push are gone: the oldest left is push 2.
    EXPECT_FLOAT_EQ (static_cast<float> (processor.history.getEntry (0)["release"]), 102.0f);
    EXPECT_FLOAT_EQ (static_cast<float> (processor.history.getEntry (99)["release"]), 201.0f);
}

TEST_F (ProcessorTest, undoThenRedoReturnsExactlyToEachSound)
{
    VelmorProcessor processor;
    const auto first = processor.presets.captureSound();
    setParameter (processor, "depth", 14.5f);
    setParameter (processor, "focuslo", 333.0f);
    processor.history.push();
    const auto second = processor.presets.captureSound();

    processor.history.undo();
    EXPECT_TRUE (processor.presets.captureSound().isEquivalentTo (first));
    EXPECT_EQ (processor.history.getIndex(), 0);
    EXPECT_TRUE (processor.history.canRedo());

    processor.history.redo();
    EXPECT_TRUE (processor.presets.captureSound().isEquivalentTo (second));
    EXPECT_EQ (processor.history.getIndex(), 1);

    processor.history.redo(); // nothing further
    processor.history.undo();
    processor.history.undo(); // nothing before the first
    EXPECT_TRUE (processor.presets.captureSound().isEquivalentTo (first));
    EXPECT_EQ (processor.history.getNumEntries(), 2) << "undo and redo do not push";
}

TEST_F (ProcessorTest, aChangeAfterAnUndoDropsTheRedoEntries)
{
    VelmorProcessor processor;
    for (const float depth : { 10.0f, 11.0f, 12.0f })
    {
        setParameter (processor, "depth", depth);
        processor.history.push();
    }
    processor.history.undo();
    processor.history.undo();
    setParameter (processor, "depth", 20.0f);
    processor.history.push();

    EXPECT_EQ (processor.history.getNumEntries(), 3);
    EXPECT_FALSE (processor.history.canRedo());
    processor.history.undo();
    EXPECT_EQ (getParameter (processor, "depth"), 10.0f);
}

TEST_F (ProcessorTest, undoAndRedoChangeParametersInsideHostGestures)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 12.0f);
    setParameter (processor, "target", 90.0f);
    processor.history.push();

    GestureCounter gestures;
    processor.addListener (&gestures);
    processor.history.undo();
    processor.removeListener (&gestures);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
}

TEST_F (ProcessorTest, undoAfterAnABSwitchReturnsToTheSoundBeforeIt)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 5.0f);
    processor.history.push();
    processor.abSlots.select (1); // B starts as a copy
    setParameter (processor, "depth", 15.0f);
    processor.history.push();
    processor.abSlots.select (0); // back to A, as the header bar does: switch, then push
    processor.history.push();
    EXPECT_EQ (getParameter (processor, "depth"), 5.0f);

    processor.history.undo();
    EXPECT_EQ (getParameter (processor, "depth"), 15.0f);
}
} // namespace velmor::testing
