// Concurrency tests of Link: a writer thread publishing frames while reader threads read them,
// checking that no frame mixed from two writes is ever accepted. Bounded by a fixed number of
// publishes; also meant to be run under ThreadSanitizer.
#include "processor/LinkBridge.h"
#include "processor/LinkRegistry.h"
#include "tests/processor/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmor
{
namespace
{
constexpr int kPublishes = 60000;
constexpr int kReaders = 3;

/** The power arrays of ids 0..254 (ids 255 apart are the same), so the writer spends its time
    writing rather than building arrays. */
std::vector<testing::LinkPowers> identifiedPowerCycle()
{
    std::vector<testing::LinkPowers> cycle;
    for (int id = 0; id < 255; ++id)
        cycle.push_back (testing::identifiedPowers (id));
    return cycle;
}

struct ReadTally
{
    long accepted = 0;
    long refused = 0;
    long torn = 0;
};

TEST (LinkConcurrency, AFrameBeingRewrittenIsNeverAcceptedTorn)
{
    // One frame rewritten as fast as possible: every read races the writer. The position
    // names the id the codes were made from (0 is the untouched, all-silent frame).
    auto frame = std::make_unique<LinkFrame>();
    const auto cycle = identifiedPowerCycle();
    std::atomic<bool> start { false }, done { false };
    std::vector<ReadTally> tallies (kReaders);

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back ([&, r] {
            ReadTally& tally = tallies[static_cast<std::size_t> (r)];
            while (! start.load())
                std::this_thread::yield();
            float powers[kLinkBandCount];
            while (! done.load (std::memory_order_relaxed))
            {
                std::int64_t position = -1;
                if (! readLinkFrame (*frame, position, powers))
                {
                    ++tally.refused;
                    continue;
                }
                ++tally.accepted;
                const bool whole = position == 0
                                       ? std::all_of (powers, powers + kLinkBandCount,
                                                      [] (float p) { return p == 0.0f; })
                                       : (position > 0 && position <= kPublishes
                                          && testing::isIdentifiedFrame (powers, position));
                if (! whole)
                    ++tally.torn;
            }
        });

    std::thread writer ([&] {
        start.store (true);
        std::atomic<int> spin { 0 };
        for (int id = 1; id <= kPublishes; ++id)
        {
            writeLinkFrame (*frame, id, cycle[static_cast<std::size_t> (id % 255)].data());
            // A pause of varying length, so reads also start on a complete frame and are
            // overtaken by the next write part-way through.
            for (int i = 0; i < (id % 32) * 4; ++i)
                spin.fetch_add (1, std::memory_order_relaxed);
        }
        done.store (true);
    });

    writer.join();
    for (auto& reader : readers)
        reader.join();

    ReadTally total;
    for (const auto& t : tallies)
    {
        total.accepted += t.accepted;
        total.refused += t.refused;
        total.torn += t.torn;
    }
    RecordProperty ("accepted", std::to_string (total.accepted));
    RecordProperty ("refused", std::to_string (total.refused));
    EXPECT_EQ (total.torn, 0) << total.accepted << " accepted, " << total.refused << " refused";
    EXPECT_GT (total.accepted, 0);
}

TEST (LinkConcurrency, AReceiverOnItsOwnThreadOnlyEverGetsWholeFramesFromTheRing)
{
    // The bridges as the processor drives them: the sender's audio thread publishes two hops
    // per block, the receiver's audio thread takes its census and fetches the newest frame.
    LinkBridge sender, receiver;
    ASSERT_GE (sender.claimSlot(), 0);
    ASSERT_GE (receiver.claimSlot(), 0);
    const auto cycle = identifiedPowerCycle();
    std::atomic<bool> done { false };
    long fetched = 0, torn = 0;

    std::thread receiving ([&] {
        for (std::int64_t block = 0; ! done.load (std::memory_order_relaxed); ++block)
        {
            receiver.beginBlock (1, false, true, 64, block * 64, false, 48000.0);
            const float* powers = receiver.fetch (32);
            if (powers == nullptr)
                continue;
            ++fetched;
            // The code of band 0 names the frame's id modulo 255; every other band must agree.
            const float band0[4] = { powers[0], 0.0f, 0.0f, 0.0f };
            const auto id = static_cast<std::int64_t> (packLevelCodes (band0)) - 1;
            if (id < 0 || ! testing::isIdentifiedFrame (powers, id))
                ++torn;
        }
    });

    std::thread sending ([&] {
        int id = 0;
        for (std::int64_t block = 0; id < kPublishes; ++block)
        {
            sender.beginBlock (1, true, false, 64, block * 64, true, 48000.0);
            sender.publish (32, cycle[static_cast<std::size_t> (id++ % 255)].data());
            sender.publish (64, cycle[static_cast<std::size_t> (id++ % 255)].data());
        }
        done.store (true);
    });

    sending.join();
    receiving.join();
    RecordProperty ("fetched", std::to_string (fetched));
    EXPECT_EQ (torn, 0) << fetched << " fetched";
}
} // namespace
} // namespace velmor
