// Tests of Link between instances in one process: bridges that send and receive through the
// process-wide registry, driven block by block as the processor drives them (set-up and
// census before the block, fetch and publish at each hop end). Every bridge releases its
// slot when it goes away; no test assumes which slots are free.
#include "processor/LinkBridge.h"
#include "tests/processor/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace velmor
{
namespace
{
constexpr int kGroupA = 1;
constexpr int kBlock = 64;
constexpr int kHop = 32;
constexpr double kRate = 48000.0;

/** A sending and a receiving instance in group A, run in turns. The sender publishes two
    hops per block; frame ids count its publishes from 0. */
class LinkPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GE (sender.claimSlot(), 0);
        ASSERT_GE (receiver.claimSlot(), 0);
    }

    void sendBlock (std::int64_t position, bool timeline = true, double rate = kRate)
    {
        sender.beginBlock (kGroupA, true, false, kBlock, position, timeline, rate);
        for (int offset = kHop; offset <= kBlock; offset += kHop)
            sender.publish (offset, testing::identifiedPowers (nextFrame++).data());
    }

    /** Census of a receiving block; the fetches of its two hops go to fetchedIds (-1 for
        nothing, -2 for a spectrum that is not one whole frame). Returns sendersHeard. */
    int receiveBlock (std::int64_t position, bool timeline = true)
    {
        const int heard = receiver.beginBlock (kGroupA, false, true, kBlock, position, timeline, kRate);
        fetchedIds.clear();
        for (int offset = kHop; offset <= kBlock; offset += kHop)
            fetchedIds.push_back (identify (receiver.fetch (offset)));
        return heard;
    }

    /** The id of the frame a fetch returned. Ids 255 apart carry the same powers: the
        newest candidate is taken, as the reads lie only a few frames back. */
    std::int64_t identify (const float* powers) const
    {
        if (powers == nullptr)
            return -1;
        for (std::int64_t id = nextFrame - 1; id >= 0; --id)
            if (testing::isIdentifiedFrame (powers, id))
                return id;
        return -2;
    }

    [[nodiscard]] std::int64_t lagOfSender() const
    {
        return receiver.getCensus().lagSamples[sender.getSlotIndex()];
    }

    LinkBridge sender, receiver;
    std::int64_t nextFrame = 0;
    std::vector<std::int64_t> fetchedIds;
};

TEST_F (LinkPair, ASenderProcessedFirstIsReadAtTheSameHop)
{
    // Six hundred blocks: the ring of 1024 frames wraps once.
    for (std::int64_t block = 0; block < 600; ++block)
    {
        const std::int64_t position = 1000 + block * kBlock;
        sendBlock (position);
        ASSERT_EQ (receiveBlock (position), 1) << "block " << block;
        EXPECT_EQ (lagOfSender(), 0);
        ASSERT_EQ (fetchedIds, (std::vector<std::int64_t> { 2 * block, 2 * block + 1 }))
            << "block " << block;
    }
}

TEST_F (LinkPair, ASenderProcessedAfterTheReceiverIsReadOneBlockLate)
{
    // The receiver's hop end minus a lag of one block less a sample lands on the sender's
    // frame of the same offset one block earlier.
    EXPECT_EQ (receiveBlock (0), 0) << "nothing published yet";
    EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { -1, -1 }));
    sendBlock (0);
    for (std::int64_t block = 1; block < 600; ++block)
    {
        const std::int64_t position = block * kBlock;
        ASSERT_EQ (receiveBlock (position), 1);
        EXPECT_EQ (lagOfSender(), kBlock - 1);
        ASSERT_EQ (fetchedIds, (std::vector<std::int64_t> { 2 * block - 2, 2 * block - 1 }))
            << "block " << block;
        sendBlock (position);
    }
}

TEST_F (LinkPair, TheLagRisesAtOnceAndFallsByAnEighthOfABlockPerBlock)
{
    std::int64_t position = 0;
    sendBlock (position);
    position += kBlock;
    receiveBlock (position); // the sender lies one block behind
    EXPECT_EQ (lagOfSender(), kBlock - 1);

    // From now on the sender runs first: its newest frame ends the receiver's block.
    std::int64_t expected = kBlock - 1;
    while (expected > 0)
    {
        sendBlock (position);
        receiveBlock (position);
        expected = std::max<std::int64_t> (expected - kBlock / 8, 0);
        ASSERT_EQ (lagOfSender(), expected);
        position += kBlock;
    }
    // While the lag still covers part of a hop the reads stay on earlier frames; once it is
    // gone each hop reads its own.
    sendBlock (position);
    receiveBlock (position);
    EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { nextFrame - 2, nextFrame - 1 }));

    // Back to one block behind: the lag jumps back in one block.
    position += kBlock;
    receiveBlock (position);
    EXPECT_EQ (lagOfSender(), kBlock - 1);
}

TEST_F (LinkPair, AReceiverWithoutTimelineReadsTheNewestFrameWithNoLag)
{
    for (std::int64_t block = 1; block < 40; ++block)
    {
        sendBlock (block * kBlock);
        // The receiver's own running position bears no relation to the sender's.
        ASSERT_EQ (receiveBlock (777 + block, false), 1);
        EXPECT_EQ (lagOfSender(), 0);
        EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { nextFrame - 1, nextFrame - 1 }));
    }
}

TEST_F (LinkPair, ASenderWithoutTimelineIsReadAtItsNewestFrame)
{
    for (std::int64_t block = 1; block < 10; ++block)
    {
        sendBlock (5 * block, false);
        ASSERT_EQ (receiveBlock (block * kBlock), 1);
        EXPECT_EQ (lagOfSender(), 0);
        EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { nextFrame - 1, nextFrame - 1 }));
    }
}

TEST_F (LinkPair, ASenderOnAnUnrelatedTimelineIsHeardButAddsNothing)
{
    for (const std::int64_t offset : { 1000000LL, -1000000LL })
    {
        SCOPED_TRACE (offset);
        for (std::int64_t block = 1; block < 10; ++block)
        {
            const std::int64_t position = 50000 + block * kBlock;
            sendBlock (position + offset);
            ASSERT_EQ (receiveBlock (position), 1);
            EXPECT_EQ (lagOfSender(), 0);
            EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { -1, -1 }));
        }
    }
}

TEST_F (LinkPair, AbsurdPositionsAndRatesAreSafe)
{
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const std::int64_t tiny = std::numeric_limits<std::int64_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double rate : { kRate, nan, inf, -kRate, 1e300 })
        for (const std::int64_t position : { huge, tiny, huge - 10, tiny + 10 })
        {
            sender.beginBlock (kGroupA, true, false, kBlock, position, true, rate);
            sender.publish (kBlock, testing::identifiedPowers (0).data());
            sender.publish (std::numeric_limits<int>::max(), testing::identifiedPowers (0).data());
            receiver.beginBlock (kGroupA, false, true, kBlock, position, true, rate);
            (void) receiver.fetch (kBlock);
            receiver.beginBlock (kGroupA, false, true, -5, position / 3, true, rate);
            (void) receiver.fetch (-kBlock);
        }
    // A rate that is not a number matches nothing, itself included.
    sendBlock (0, true, nan);
    receiver.beginBlock (kGroupA, false, true, kBlock, 0, true, nan);
    EXPECT_EQ (receiver.getCensus().liveCount, 0);
}

struct RateCase
{
    double senderRate;
    int heard;
};

TEST_F (LinkPair, OnlySendersWithinOneHertzOfTheReceiversRateAreHeard)
{
    const RateCase cases[] = { { 44100.0, 0 }, { 96000.0, 0 }, { 48001.5, 0 },
                               { 47999.0, 1 }, { 48000.5, 1 }, { kRate, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.senderRate);
        sendBlock (0, true, c.senderRate);
        EXPECT_EQ (receiveBlock (0), c.heard);
        const std::int64_t nothing = -1;
        EXPECT_EQ (fetchedIds[1] == nothing, c.heard == 0);
    }
}

TEST_F (LinkPair, ASenderSilentForHalfASecondOfTheReceiversSamplesDropsOut)
{
    sendBlock (0);
    // 0.5 s at 48 kHz is 24000 samples: the sender stays live while at most that many of the
    // receiver's samples have passed since its last frame.
    for (int block = 0; block <= 24000 / kBlock; ++block)
        ASSERT_EQ (receiveBlock (block * kBlock), 1) << "block " << block;
    EXPECT_EQ (receiveBlock (0), 0);
    EXPECT_EQ (fetchedIds, (std::vector<std::int64_t> { -1, -1 }));

    sendBlock (0);
    EXPECT_EQ (receiveBlock (0), 1) << "a new frame makes it live again";
}

TEST_F (LinkPair, ASenderThatStopsSendingDropsOutAtOnce)
{
    struct Change
    {
        const char* name;
        int group;
        bool receives;
    };
    for (const Change change : { Change { "switches to Receive", kGroupA, true },
                                 Change { "turns Link off", 0, false },
                                 Change { "receives in another group", 2, true } })
    {
        SCOPED_TRACE (change.name);
        sendBlock (0);
        ASSERT_EQ (receiveBlock (0), 1);
        sender.beginBlock (change.group, false, change.receives, kBlock, kBlock, true, kRate);
        EXPECT_EQ (receiveBlock (kBlock), 0);
    }

    sendBlock (0);
    ASSERT_EQ (receiveBlock (0), 1);
    sender.stopSending(); // a bypassed block
    EXPECT_EQ (receiveBlock (kBlock), 0);
}

TEST_F (LinkPair, AReceiverDoesNotHearItselfNorSendersOfOtherGroups)
{
    // The receiver publishes as well (a sender turning receiver keeps its frames); the other
    // instance sends to group B.
    receiver.beginBlock (kGroupA, true, false, kBlock, 0, true, kRate);
    receiver.publish (kBlock, testing::identifiedPowers (0).data());
    sender.beginBlock (2, true, false, kBlock, 0, true, kRate);
    sender.publish (kBlock, testing::identifiedPowers (0).data());

    EXPECT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, 0, true, kRate), 0);
    EXPECT_EQ (receiver.beginBlock (2, false, true, kBlock, 0, true, kRate), 1);
    EXPECT_EQ (receiver.beginBlock (0, false, false, kBlock, 0, true, kRate), 0);
    EXPECT_EQ (receiver.fetch (kHop), nullptr) << "an instance that does not receive fetches nothing";
}

TEST (LinkGroup, TheBandPowersOfTwoSendersAddUp)
{
    LinkBridge first, second, receiver;
    for (LinkBridge* b : { &first, &second, &receiver })
        ASSERT_GE (b->claimSlot(), 0);

    float quiet[kLinkBandCount], loud[kLinkBandCount];
    std::fill (quiet, quiet + kLinkBandCount, 1e-6f);
    std::fill (loud, loud + kLinkBandCount, 1.0f);
    loud[63] = 0.0f;
    first.beginBlock (kGroupA, true, false, kBlock, 0, true, kRate);
    first.publish (kBlock, quiet);
    second.beginBlock (kGroupA, true, false, kBlock, 0, false, kRate);
    second.publish (kBlock, loud);

    ASSERT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, 0, true, kRate), 2);
    const float* sum = receiver.fetch (kBlock);
    ASSERT_NE (sum, nullptr);
    EXPECT_EQ (sum[0], 1.0f + 1e-6f);
    EXPECT_EQ (sum[63], 1e-6f);
}

TEST (LinkGroup, TheThirtyThirdInstanceGetsNoSlotAndLinkDoesNothingForIt)
{
    LinkRegistry& registry = getLinkRegistry();
    std::vector<std::unique_ptr<LinkBridge>> bridges;
    while (bridges.size() <= kLinkSlotCount)
    {
        bridges.push_back (std::make_unique<LinkBridge>());
        if (bridges.back()->claimSlot() < 0)
            break;
    }
    LinkBridge& slotless = *bridges.back();
    ASSERT_EQ (slotless.getSlotIndex(), -1);
    ASSERT_LE (bridges.size(), static_cast<std::size_t> (kLinkSlotCount + 1));
    for (const auto& slot : registry.slots)
        ASSERT_TRUE (slot.inUse.load());

    // It sends: nothing is written anywhere.
    std::vector<std::int64_t> counts;
    for (const auto& slot : registry.slots)
        counts.push_back (slot.writeCount.load());
    slotless.beginBlock (kGroupA, true, false, kBlock, 0, true, kRate);
    slotless.publish (kBlock, testing::identifiedPowers (0).data());
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ (registry.slots[i].writeCount.load(), counts[i]);

    // It receives next to a live sender: it hears and fetches nothing.
    LinkBridge& sender = *bridges.front();
    sender.beginBlock (kGroupA, true, false, kBlock, 0, true, kRate);
    sender.publish (kBlock, testing::identifiedPowers (0).data());
    EXPECT_EQ (slotless.beginBlock (kGroupA, false, true, kBlock, 0, true, kRate), 0);
    EXPECT_EQ (slotless.fetch (kBlock), nullptr);
    slotless.stopSending();
    EXPECT_EQ (updateLinkCensus (registry, slotless.getSlotIndex(), kGroupA, 0), 0);
    slotless.releaseSlot();

    // Once a slot is free again, a newcomer gets it.
    bridges.front().reset();
    LinkBridge newcomer;
    EXPECT_GE (newcomer.claimSlot(), 0);
}

TEST (LinkGroup, AReclaimedSlotIsSilentUntilItsNewOwnerPublishes)
{
    auto previous = std::make_unique<LinkBridge>();
    LinkBridge receiver;
    ASSERT_GE (previous->claimSlot(), 0);
    ASSERT_GE (receiver.claimSlot(), 0);
    const int slot = previous->getSlotIndex();
    previous->beginBlock (kGroupA, true, false, kBlock, 0, true, kRate);
    for (int i = 0; i < 3; ++i)
        previous->publish (kHop * (i + 1), testing::identifiedPowers (i).data());
    ASSERT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, 0, true, kRate), 1);
    previous.reset();
    EXPECT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, kBlock, true, kRate), 0);

    LinkBridge next;
    ASSERT_EQ (next.claimSlot(), slot);
    next.beginBlock (kGroupA, true, false, kBlock, kBlock, true, kRate); // no hop end yet
    EXPECT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, kBlock, true, kRate), 0);
    EXPECT_EQ (receiver.fetch (kHop), nullptr);

    next.publish (kHop, testing::identifiedPowers (9).data());
    EXPECT_EQ (receiver.beginBlock (kGroupA, false, true, kBlock, kBlock, true, kRate), 1);
    const float* powers = receiver.fetch (kBlock);
    ASSERT_NE (powers, nullptr);
    EXPECT_TRUE (testing::isIdentifiedFrame (powers, 9));
}

TEST (LinkGroup, TheBridgeIsAlignedForTheProcessor)
{
    EXPECT_EQ (alignof (LinkBridge), 32u);
}
} // namespace
} // namespace velmor
