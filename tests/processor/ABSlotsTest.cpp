// The A/B slots: a first switch stores the sound in both slots, later switches move between
// the two stored sounds, Copy fills the other slot, and the stored "AB" tree holds the active
// slot's sound of the moment and comes back clamped and cleaned.
#include "tests/processor/ProcessorTestSupport.h"

namespace velmor::testing
{
namespace
{
// A missing property converts to 0, so a slot without a stored sound fails the comparisons with
// non-zero depths below instead of crashing.
[[nodiscard]] float depthIn (const juce::ValueTree& sound)
{
    return static_cast<float> (sound["depth"]);
}
} // namespace

TEST_F (ProcessorTest, switchingToAnEmptySlotKeepsTheSoundAndStoresItInBoth)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 6.0f);
    // Slot B holds nothing yet, so there is no sound to load: the 6 stays in the parameters and
    // goes into both slots.
    processor.abSlots.select (1);

    EXPECT_EQ (processor.abSlots.getActive(), 1);
    EXPECT_EQ (getParameter (processor, "depth"), 6.0f);
    EXPECT_EQ (depthIn (processor.abSlots.getSound (0)), 6.0f);
    EXPECT_EQ (depthIn (processor.abSlots.getSound (1)), 6.0f);
}

TEST_F (ProcessorTest, switchingMovesBetweenTheTwoStoredSounds)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 6.0f);
    processor.abSlots.select (1);
    setParameter (processor, "depth", 18.0f);

    // Leaving B has to store its 18 before A's 6 is loaded. Without that step the return to B
    // would bring back the 6 stored at the first switch.
    processor.abSlots.select (0);
    EXPECT_EQ (getParameter (processor, "depth"), 6.0f);
    processor.abSlots.select (1);
    EXPECT_EQ (getParameter (processor, "depth"), 18.0f);

    processor.abSlots.select (1); // already active: nothing
    processor.abSlots.select (7); // clamped to B
    EXPECT_EQ (processor.abSlots.getActive(), 1);
    EXPECT_EQ (getParameter (processor, "depth"), 18.0f);
}

TEST_F (ProcessorTest, copyStoresTheCurrentSoundInTheOtherSlot)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 7.0f);
    processor.abSlots.copyToOther();
    EXPECT_EQ (depthIn (processor.abSlots.getSound (1)), 7.0f);

    // Moving depth to 3 after the copy tells the two outcomes apart: a filled B loads its 7, while
    // a B still taken as empty would keep the 3.
    setParameter (processor, "depth", 3.0f);
    processor.abSlots.select (1);
    EXPECT_EQ (getParameter (processor, "depth"), 7.0f);
}

TEST_F (ProcessorTest, theStoredSlotsHoldTheActiveSoundOfTheMomentAndNoEmptySound)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 4.0f);
    // No switch or copy has happened, so the 4 can only reach slot A's tree by being captured
    // during this call.
    auto ab = processor.abSlots.writeToState();
    ASSERT_EQ (ab.getNumChildren(), 2);
    EXPECT_EQ (static_cast<int> (ab["active"]), 0);
    EXPECT_EQ (depthIn (ab.getChild (0).getChildWithName ("Sound")), 4.0f) << "captured at saving";
    EXPECT_FALSE (ab.getChild (1).getChildWithName ("Sound").isValid()) << "B was never used";
    EXPECT_EQ (static_cast<int> (ab.getChild (1)["index"]), 1);
}

TEST_F (ProcessorTest, restoredSlotsAreClampedAndCleanedAndLeaveTheParametersAlone)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 4.0f);
    // The active slot 9 is limited to 1, and the indices -3 and 1e30 to 0 and 1. Since 1e30 does
    // not fit an int, it has to be limited before it is converted.
    const auto ab = juce::ValueTree::fromXml (R"(<AB active="9"><Slot index="-3"><Sound depth="10.0" bogus="1.0" mix="nan"/></Slot>)"
                                              R"(<Slot index="1e30"><Sound depth="30.0"/></Slot></AB>)");
    ASSERT_TRUE (ab.isValid());
    processor.abSlots.readFromState (ab);

    EXPECT_EQ (processor.abSlots.getActive(), 1);
    const auto a = processor.abSlots.getSound (0);
    EXPECT_EQ (depthIn (a), 10.0f);
    EXPECT_FALSE (a.hasProperty ("bogus"));
    EXPECT_FALSE (a.hasProperty ("mix"));
    EXPECT_EQ (depthIn (processor.abSlots.getSound (1)), 30.0f);
    // Slot B is active and holds 30, yet reading the state applies nothing; a sound reaches the
    // parameters only with the next switch.
    EXPECT_EQ (getParameter (processor, "depth"), 4.0f);

    processor.abSlots.select (0);
    EXPECT_EQ (getParameter (processor, "depth"), 10.0f);
    EXPECT_EQ (getParameter (processor, "mix"), 100.0f) << "a dropped value applies as the default";
}
} // namespace velmor::testing
