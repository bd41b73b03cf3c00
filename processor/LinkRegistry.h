#pragma once
// The process-wide exchange of key spectra between instances: 32 slots, one per living
// instance, each holding a ring of 1024 frames of band levels (one byte per band, 0.5 dB
// steps) that its owner publishes hop by hop when it sends in a Link group. Receivers in the
// same group find the live senders once per block (the census) and read, at each hop end,
// the frame of each sender that matches their own timeline position.
//
// Every slot field is an atomic; frames follow a sequence lock (odd while written, even when
// complete), so readers on other audio threads never take a lock and never accept a torn
// frame. The mutex is taken only to claim or release a slot.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace velmor
{
inline constexpr int kLinkSlotCount = 32;
inline constexpr int kLinkRingFrames = 1024;
/** Frames further back than this are never read: the writer may be overwriting them. */
inline constexpr int kLinkReadableFrames = 1008;
inline constexpr int kLinkBandCount = 64;
inline constexpr int kLinkCodeWords = kLinkBandCount / 4;
inline constexpr int kLinkLevelCodes = 256;

/** One entry of a slot's ring: the level codes of one hop and where it lies on the owner's
    timeline. */
struct LinkFrame
{
    /** Odd while the owner writes the frame, even when it is complete (+2 per publish). */
    std::atomic<std::uint32_t> sequence { 0 };
    /** The owner's timeline position of the hop end the frame describes. */
    std::atomic<std::int64_t> position { 0 };
    /** 64 level codes, four per word, band 4w in the low byte of word w. */
    std::atomic<std::uint32_t> codes[kLinkCodeWords] {};
};

/** One instance's area. Frames, senderGroup, sampleRate, hasTimeline and writeCount are
    written only by the owner's audio thread, receiverGroup by its message thread, inUse only
    under the registry mutex. */
struct LinkSlot
{
    std::atomic<bool> inUse { false };
    std::atomic<int> senderGroup { 0 };   // 1..4 while the owner publishes, else 0
    std::atomic<int> receiverGroup { 0 }; // 1..4 while the owner receives, else 0
    std::atomic<double> sampleRate { 0.0 }; // the owner's rate at its last publish
    std::atomic<bool> hasTimeline { false }; // frame positions are the host's timeline
    /** Frames published since the claim; the newest is at (writeCount - 1) mod 1024. Stored
        after the frame is complete. */
    std::atomic<std::int64_t> writeCount { 0 };
    LinkFrame frames[kLinkRingFrames];
};

static_assert (std::atomic<double>::is_always_lock_free
                   && std::atomic<std::int64_t>::is_always_lock_free
                   && std::atomic<std::uint32_t>::is_always_lock_free,
               "Link slots are read from audio threads: their atomics must be lock-free");

/** The one registry of the process (see getLinkRegistry). */
class LinkRegistry
{
public:
    LinkRegistry() noexcept;
    LinkRegistry (const LinkRegistry&) = delete;
    LinkRegistry& operator= (const LinkRegistry&) = delete;

    /** Takes the free slot with the lowest index, with no groups and no frames published,
        and returns its index; -1 when all 32 are in use. The previous owner's frames stay
        but are never read, as writeCount starts again at 0. */
    int claimSlot();
    /** Gives a slot back (no groups, not in use); an index out of range does nothing. */
    void releaseSlot (int index);

    /** Linear power of each level code: 0 for code 0, else 10^((i/2 - 127.5) / 10). */
    float levelTable[kLinkLevelCodes] {};
    LinkSlot slots[kLinkSlotCount];
    std::mutex mutex;
};

/** The process-wide registry, built on first use and kept until the process ends. */
[[nodiscard]] LinkRegistry& getLinkRegistry();

/** What one receiving instance knows about the other slots; touched only by its own audio
    thread. */
struct LinkCensus
{
    std::int64_t lastWriteCount[kLinkSlotCount] {};
    std::int64_t samplesSinceWrite[kLinkSlotCount] {}; // capped at 2147483647
    std::uint64_t readCursor[kLinkSlotCount] {};       // index after the frame last read, 0 = none
    std::int64_t lagSamples[kLinkSlotCount] {};        // how far the sender's frames lie behind
    bool live[kLinkSlotCount] {};
    int liveCount = 0;
};

/** position + offset, saturating instead of overflowing: timeline positions come from the
    host and may be absurd. */
[[nodiscard]] std::int64_t addClamped (std::int64_t position, std::int64_t offset) noexcept;

/** Level codes of four band powers, the first in the low byte: 0 for powers not above 1e-13
    or not finite, else clamp(round((10 log10(x) + 127.5) x 2), 1, 255). */
[[nodiscard]] std::uint32_t packLevelCodes (const float powers[4]) noexcept;

/** Writes one frame under its sequence lock (the owner's audio thread only). */
void writeLinkFrame (LinkFrame& frame, std::int64_t position,
                     const float powers[kLinkBandCount]) noexcept;

/** Copies a complete frame: up to three attempts, without pause, to find it unchanged by its
    writer. On success the position and the 64 powers are written and the result is true;
    a frame under rewrite all three times gives false and leaves the outputs alone. */
[[nodiscard]] bool readLinkFrame (const LinkFrame& frame, std::int64_t& position,
                                  float powers[kLinkBandCount]) noexcept;

/** The census of one receiving block: marks the slots that send in the group at this sample
    rate and published within the last half second of the receiver's own samples, and
    tracks how far each one's frames lie behind this block. Returns the number of live
    senders. ownSlot is left out (-1 for none). */
int findLinkSenders (const LinkRegistry& registry, int ownSlot, int group, double sampleRate,
                     std::int64_t position, bool hasTimeline, int blockSize,
                     LinkCensus& census) noexcept;

/** Sums, into sum, the band powers of the frame of each live sender that matches target,
    the receiver's position of the hop end. Returns how many senders contributed. */
int fetchLinkSpectra (const LinkRegistry& registry, LinkCensus& census,
                      std::int64_t targetPosition, bool hasTimeline, int blockSize,
                      double sampleRate, float sum[kLinkBandCount]) noexcept;

/** The census of receivers on the message thread: writes the own slot's receiverGroup (when
    ownSlot >= 0) for the instance's Link group (0 = off, 1..4) and role (0 Receive, 1 Send)
    and returns, for a sender, how many other slots receive in its group (else 0). */
int updateLinkCensus (LinkRegistry& registry, int ownSlot, int linkGroup, int linkRole) noexcept;
} // namespace velmor
