// Tests of the Link registry's pieces: level codes, the frame write and read, slot claims and
// the census of receivers. Every slot claimed is released again (the bridges do it), and no
// test assumes which slots are free.
#include "processor/LinkBridge.h"
#include "processor/LinkRegistry.h"
#include "tests/processor/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velmor
{
namespace
{
// Checks the shared-memory pieces the bridges are built on, from single values up to whole slots.
// Powers are packed into one-byte codes and read back through the level table of the process-wide
// registry, and frames go through a write and a read guarded by a sequence counter. The slot and
// census tests work on that same registry, so what one bridge stores in its slot is what another
// instance's census counts. Those tests claim slots through local bridges, whose destruction frees
// them for the next test.
const float* levelTable()
{
    return getLinkRegistry().levelTable;
}

// Packs the power as the first of four and masks the low byte, where the first code lies; the
// three zeros give code 0.
std::uint32_t codeOf (float power)
{
    const float four[4] = { power, 0.0f, 0.0f, 0.0f };
    return packLevelCodes (four) & 0xffu;
}

// One power with the code it must give and the exact table value that code reads back as. Code 0
// stands for silence and reads back as 0.
struct CodeCase
{
    const char* name;
    float power;
    std::uint32_t code;
    float readBack;
};

TEST (LinkLevelCodes, PowersGiveTheirCodeAndReadBackAsTheTablePower)
{
    const float inf = std::numeric_limits<float>::infinity();
    const CodeCase cases[] = {
        { "silence below -130 dB", 1e-14f, 0, 0.0f },
        { "zero", 0.0f, 0, 0.0f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0, 0.0f },
        { "infinity", inf, 0, 0.0f },
        { "minus infinity", -inf, 0, 0.0f },
        { "negative", -1.0f, 0, 0.0f },
        { "exactly 1e-13 is not above the floor", 1e-13f, 0, 0.0f },
        { "0 dB", 1.0f, 255, 1.0f },
        { "above 0 dB clamps", 10.0f, 255, 1.0f },
        { "largest float clamps", std::numeric_limits<float>::max(), 255, 1.0f },
        { "-60 dB", 1e-6f, 135, 1e-6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::uint32_t code = codeOf (c.power);
        EXPECT_EQ (code, c.code);
        // Exact comparison is intended: the table holds 1e-6f itself at code 135, since 135 * 0.5
        // - 127.5 = -60 dB.
        EXPECT_EQ (levelTable()[code], c.readBack);
    }
}

TEST (LinkLevelCodes, JustAboveTheFloorGivesTheLowestCode)
{
    // The floor lies at -130 dB but code 1 stands for -127 dB, so powers just above the floor are
    // raised to code 1 and not dropped to silence.
    EXPECT_EQ (codeOf (std::nextafter (1e-13f, 1.0f)), 1u);
}

TEST (LinkLevelCodes, EveryCodeSurvivesTheRoundTripThroughItsPower)
{
    // Starts at 1 because code 0 is silence; its round trip is covered by the zero case above.
    for (std::uint32_t code = 1; code < 256; ++code)
        EXPECT_EQ (codeOf (levelTable()[code]), code) << "code " << code;
}

TEST (LinkLevelCodes, CodesStandForHalfDecibelSteps)
{
    // Code 0 is left out, as its power of 0 has no finite decibel value.
    for (int code = 1; code < 256; ++code)
        EXPECT_NEAR (10.0 * std::log10 (static_cast<double> (levelTable()[code])),
                     code * 0.5 - 127.5, 1e-4)
            << "code " << code;
}

TEST (LinkLevelCodes, TheFirstOfFourPowersGoesInTheLowByte)
{
    const float powers[4] = { 1.0f, 0.0f, 1e-6f, 1e-14f };
    // 0 dB gives 255 in bits 0 to 7 and -60 dB gives 135 in bits 16 to 23; the two silent powers
    // leave their bytes 0.
    EXPECT_EQ (packLevelCodes (powers), 255u | (135u << 16));
}

TEST (LinkFrameProtocol, ACompleteFrameReadsBackWithItsPositionAndBands)
{
    auto frame = std::make_unique<LinkFrame>();
    const auto powers = testing::identifiedPowers (7);
    writeLinkFrame (*frame, -123456789012LL, powers.data());
    writeLinkFrame (*frame, 4242, powers.data()); // a second write into the same frame

    std::int64_t position = 0;
    float read[kLinkBandCount] {};
    ASSERT_TRUE (readLinkFrame (*frame, position, read));
    EXPECT_EQ (position, 4242);
    EXPECT_TRUE (testing::isIdentifiedFrame (read, 7));
    // Each write advances the sequence by two, 0 to 2 to 4, so an even value marks a complete
    // frame.
    EXPECT_EQ (frame->sequence.load(), 4u);
}

TEST (LinkFrameProtocol, AFrameUnderRewriteIsRefusedAndTheOutputsStayUntouched)
{
    auto frame = std::make_unique<LinkFrame>();
    const auto powers = testing::identifiedPowers (3);
    writeLinkFrame (*frame, 100, powers.data());
    // The finished write left 2, so this makes it 3; an odd sequence makes the reader refuse.
    frame->sequence.store (frame->sequence.load() + 1); // the writer is half-way through

    std::int64_t position = -1;
    // Prefilled with -2, which no code reads back as, so a single band written by the refused read
    // would show.
    float read[kLinkBandCount];
    for (float& p : read)
        p = -2.0f;
    EXPECT_FALSE (readLinkFrame (*frame, position, read));
    EXPECT_EQ (position, -1);
    for (float p : read)
        EXPECT_EQ (p, -2.0f);
}

TEST (LinkSlots, ReleasedSlotOutOfRangeIsIgnored)
{
    LinkRegistry& registry = getLinkRegistry();
    // -1 is the index a bridge without a slot reports, and kLinkSlotCount is the first index past
    // the end.
    registry.releaseSlot (-1);
    registry.releaseSlot (kLinkSlotCount);

    LinkBridge bridge;
    EXPECT_GE (bridge.claimSlot(), 0);
}

TEST (LinkSlots, AClaimTakesTheLowestFreeSlotWithNoGroupsAndNoFrames)
{
    LinkRegistry& registry = getLinkRegistry();
    LinkBridge first, second;
    const int a = first.claimSlot();
    const int b = second.claimSlot();
    ASSERT_GE (a, 0);
    ASSERT_GT (b, a);
    EXPECT_EQ (first.claimSlot(), a) << "a bridge keeps the slot it holds";

    // The first owner sends and receives, then goes away.
    first.beginBlock (2, true, false, 64, 0, true, 48000.0);
    // Together with the census call below, this leaves a frame and a receiver group in slot a, so
    // the zeros checked later come from a reset.
    first.publish (32, testing::identifiedPowers (1).data());
    (void) updateLinkCensus (registry, a, 3, 0);
    first.releaseSlot();
    EXPECT_FALSE (registry.slots[a].inUse.load());
    // Both groups must be cleared on release, or other instances would go on counting an owner
    // that is gone.
    EXPECT_EQ (registry.slots[a].senderGroup.load(), 0);
    EXPECT_EQ (registry.slots[a].receiverGroup.load(), 0);

    // Every slot below a was taken when a was claimed, so the next claimant gets a back,
    // with nothing published yet.
    LinkBridge third;
    EXPECT_EQ (third.claimSlot(), a);
    EXPECT_TRUE (registry.slots[a].inUse.load());
    EXPECT_EQ (registry.slots[a].writeCount.load(), 0);
    EXPECT_EQ (registry.slots[a].senderGroup.load(), 0);
}

TEST (LinkReceiverCensus, ASenderCountsTheOtherReceiversOfItsGroup)
{
    LinkRegistry& registry = getLinkRegistry();
    LinkBridge sender, receiverA1, receiverA2, receiverC, offInstance;
    for (LinkBridge* b : { &sender, &receiverA1, &receiverA2, &receiverC, &offInstance })
        ASSERT_GE (b->claimSlot(), 0);

    // With 0 as last argument the call records the group in the caller's slot and returns 0, even
    // when other receivers share the group.
    EXPECT_EQ (updateLinkCensus (registry, receiverA1.getSlotIndex(), 1, 0), 0);
    EXPECT_EQ (updateLinkCensus (registry, receiverA2.getSlotIndex(), 1, 0), 0);
    EXPECT_EQ (updateLinkCensus (registry, receiverC.getSlotIndex(), 3, 0), 0);
    // Group 0 means Link is off: the count stays 0 although other slots hold receiver group 0 as
    // well.
    EXPECT_EQ (updateLinkCensus (registry, offInstance.getSlotIndex(), 0, 1), 0);
    EXPECT_EQ (registry.slots[receiverC.getSlotIndex()].receiverGroup.load(), 3);
    EXPECT_EQ (registry.slots[offInstance.getSlotIndex()].receiverGroup.load(), 0);

    // Counts A1 and A2 but not C, which receives in group 3. A sender's own receiver group is
    // stored as 0, so it never counts itself.
    EXPECT_EQ (updateLinkCensus (registry, sender.getSlotIndex(), 1, 1), 2);
    EXPECT_EQ (registry.slots[sender.getSlotIndex()].receiverGroup.load(), 0);
    EXPECT_EQ (updateLinkCensus (registry, sender.getSlotIndex(), 3, 1), 1);

    // A receiver that turns Link off, and one that goes away, are no longer fed.
    EXPECT_EQ (updateLinkCensus (registry, receiverA1.getSlotIndex(), 0, 0), 0);
    EXPECT_EQ (updateLinkCensus (registry, sender.getSlotIndex(), 1, 1), 1);
    receiverA2.releaseSlot();
    EXPECT_EQ (updateLinkCensus (registry, sender.getSlotIndex(), 1, 1), 0);
}

TEST (LinkReceiverCensus, AnInstanceWithoutASlotCountsButWritesNothing)
{
    LinkRegistry& registry = getLinkRegistry();
    LinkBridge receiver;
    ASSERT_GE (receiver.claimSlot(), 0);
    ASSERT_EQ (updateLinkCensus (registry, receiver.getSlotIndex(), 4, 0), 0);

    // Index -1 matches no slot, so the count still works while there is nowhere to record a group.
    EXPECT_GE (updateLinkCensus (registry, -1, 4, 1), 1);
    EXPECT_EQ (updateLinkCensus (registry, -1, 4, 0), 0);
    EXPECT_EQ (registry.slots[receiver.getSlotIndex()].receiverGroup.load(), 4);
}
} // namespace
} // namespace velmor
