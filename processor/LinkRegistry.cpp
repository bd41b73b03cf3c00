// The Link registry: slot claims, the level-code packing, the sequence-locked frame write and
// read, the per-block census of live senders with its lag estimate, the per-hop fetch of the
// matching frames and the message thread's census of receivers.
#include "processor/LinkRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor
{
namespace
{
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kSampleCountCap = 2147483647;
constexpr int kReadAttempts = 3;

// a - b, held at the 64-bit limits when it overflows. Subtracting a negative b can only overflow
// upwards and a positive b only downwards, so the sign of b picks the limit.
std::int64_t subtractClamped (std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow (a, b, &r))
        return b < 0 ? kInt64Max : kInt64Min;
    return r;
}

/** trunc (seconds x sampleRate) as a sample count; 0 for a NaN or non-positive rate, capped
    at 2147483647 for an absurd one. */
std::int64_t samplesIn (double seconds, double sampleRate) noexcept
{
    const double samples = seconds * sampleRate;
    if (! (samples > 0.0))
        return 0;
    // The bound is checked before the cast, since converting a double that does not fit the
    // integer type is undefined.
    return samples < static_cast<double> (kSampleCountCap) ? static_cast<std::int64_t> (samples)
                                                           : kSampleCountCap;
}

/** How far a sender's frame may lie from the wanted position and still match: two blocks
    plus 20 ms. */
std::int64_t matchTolerance (int blockSize, double sampleRate) noexcept
{
    // A block of 512 samples at 48 kHz gives 1024 + 960 = 1984 samples.
    return 2 * static_cast<std::int64_t> (std::max (blockSize, 1)) + samplesIn (0.02, sampleRate);
}

// One power as a byte in half-decibel steps. A power of 0.5 is about -3.01 dB: (-3.01 + 127.5) x 2
// rounds to 249, which levelTable turns back into 10^-0.3, about 0.501. A power of 1 gives 255,
// and larger ones are held there.
std::uint32_t levelCode (float x) noexcept
{
    if (! (x > 1e-13f) || ! std::isfinite (x))
        return 0;
    // x is finite and above 1e-13 here, so the rounded value lies within -5..1025.
    const long code = std::lround ((10.0f * std::log10 (x) + 127.5f) * 2.0f);
    return static_cast<std::uint32_t> (std::clamp (code, 1L, 255L));
}

// Reads the position without the frame's sequence lock; the fetch reads the chosen frame again
// through readLinkFrame. index must not be negative, or the remainder would be negative too.
std::int64_t framePosition (const LinkSlot& slot, std::int64_t index) noexcept
{
    return slot.frames[index % kLinkRingFrames].position.load (std::memory_order_relaxed);
}

/** The frame of a sender whose position is the newest at or before wanted, searched from
    the read cursor forwards or else from the newest frame backwards; -1 when none qualifies
    or the frame positions run backwards. Keeps the cursor after the frame found (0 = none). */
std::int64_t findMatchingFrame (const LinkSlot& slot, std::int64_t w, std::int64_t low,
                                std::int64_t wanted, std::uint64_t& cursor) noexcept
{
    const auto c = static_cast<std::int64_t> (std::min<std::uint64_t> (cursor, kInt64Max));
    std::int64_t k = -1;

    // The cursor is usable when its frame is still readable, not past the newest one (the count
    // restarts at 0 when a slot is claimed again) and not later than wanted. A cursor of 0 fails
    // the first test, since low is never negative.
    if (low < c && c <= w && framePosition (slot, c - 1) <= wanted)
    {
        k = c - 1;
        std::int64_t current = framePosition (slot, k);
        while (k + 1 < w)
        {
            const std::int64_t next = framePosition (slot, k + 1);
            // Equal positions do not stop the walk, so the later of two such frames wins; a step
            // backwards does.
            if (next > wanted || next < current)
                break;
            ++k;
            current = next;
        }
    }
    else
    {
        std::int64_t after = kInt64Max;
        // With positions 0, 256, 512 and 768 and wanted 600, this passes 768 and stops at 512: k =
        // 2, cursor 3. For wanted 856 the next call starts from that cursor and steps on to 768,
        // leaving cursor 4.
        for (std::int64_t j = w - 1; j >= low; --j)
        {
            const std::int64_t p = framePosition (slot, j);
            if (p > after)
                break; // positions run backwards: the ring cannot be searched
            if (p <= wanted)
            {
                k = j;
                break;
            }
            after = p;
        }
    }

    cursor = k >= 0 ? static_cast<std::uint64_t> (k + 1) : 0;
    return k;
}
} // namespace

std::int64_t addClamped (std::int64_t position, std::int64_t offset) noexcept
{
    std::int64_t r = 0;
    // A positive offset can only overflow upwards and a negative one only downwards.
    if (__builtin_add_overflow (position, offset, &r))
        return offset > 0 ? kInt64Max : kInt64Min;
    return r;
}

LinkRegistry::LinkRegistry() noexcept
{
    levelTable[0] = 0.0f;
    for (int i = 1; i < kLinkLevelCodes; ++i)
        levelTable[i] = std::pow (10.0f, (static_cast<float> (i) * 0.5f - 127.5f) * 0.1f);
}

int LinkRegistry::claimSlot()
{
    const std::lock_guard<std::mutex> lock (mutex);
    for (int i = 0; i < kLinkSlotCount; ++i)
    {
        LinkSlot& slot = slots[i];
        if (slot.inUse.load (std::memory_order_acquire))
            continue;
        // The slot is cleared before inUse is set with release, so a reader that sees the new
        // claim does not see the former owner's groups or count.
        slot.senderGroup.store (0, std::memory_order_release);
        slot.receiverGroup.store (0, std::memory_order_release);
        slot.writeCount.store (0, std::memory_order_release);
        slot.inUse.store (true, std::memory_order_release);
        return i;
    }
    return -1;
}

void LinkRegistry::releaseSlot (int index)
{
    if (index < 0 || index >= kLinkSlotCount)
        return;
    const std::lock_guard<std::mutex> lock (mutex);
    LinkSlot& slot = slots[index];
    slot.senderGroup.store (0, std::memory_order_release);
    slot.receiverGroup.store (0, std::memory_order_release);
    slot.inUse.store (false, std::memory_order_release);
}

LinkRegistry& getLinkRegistry()
{
    static LinkRegistry registry;
    return registry;
}

// Powers 1, 0, 0.5 and 1 give the codes 255, 0, 249 and 255, packed as 0xfff900ff.
std::uint32_t packLevelCodes (const float powers[4]) noexcept
{
    return levelCode (powers[0]) | (levelCode (powers[1]) << 8) | (levelCode (powers[2]) << 16)
           | (levelCode (powers[3]) << 24);
}

void writeLinkFrame (LinkFrame& frame, std::int64_t position,
                     const float powers[kLinkBandCount]) noexcept
{
    // Sequence lock, writer side: odd, release fence, data (relaxed), even with release.
    const std::uint32_t s = frame.sequence.load (std::memory_order_relaxed);
    // The count needs no read-modify-write, as each frame has one writer. The fence ensures that a
    // reader who picks up any of the new data also finds the count changed at its second look.
    frame.sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    frame.position.store (position, std::memory_order_relaxed);
    for (int w = 0; w < kLinkCodeWords; ++w)
        frame.codes[w].store (packLevelCodes (powers + 4 * w), std::memory_order_relaxed);

    frame.sequence.store (s + 2, std::memory_order_release);
}

bool readLinkFrame (const LinkFrame& frame, std::int64_t& position,
                    float powers[kLinkBandCount]) noexcept
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        // Sequence lock, reader side: acquire, data (relaxed), acquire fence, compare.
        const std::uint32_t s = frame.sequence.load (std::memory_order_acquire);
        if ((s & 1u) != 0)
            continue;

        const std::int64_t p = frame.position.load (std::memory_order_relaxed);
        // Collected in locals first, so that a copy that fails the check below leaves the caller's
        // outputs untouched.
        std::uint32_t words[kLinkCodeWords];
        for (int w = 0; w < kLinkCodeWords; ++w)
            words[w] = frame.codes[w].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        // An even count is not enough: a whole rewrite during the copy leaves it even but 2
        // higher, so both looks must give the same number.
        if (frame.sequence.load (std::memory_order_relaxed) != s)
            continue;

        const float* table = getLinkRegistry().levelTable;
        position = p;
        for (int w = 0; w < kLinkCodeWords; ++w)
            for (int b = 0; b < 4; ++b)
                powers[4 * w + b] = table[(words[w] >> (8 * b)) & 0xffu];
        return true;
    }
    return false;
}

int findLinkSenders (const LinkRegistry& registry, int ownSlot, int group, double sampleRate,
                     std::int64_t position, bool hasTimeline, int blockSize,
                     LinkCensus& census) noexcept
{
    const int n = std::max (blockSize, 0);
    const std::int64_t tolerance = matchTolerance (n, sampleRate);
    const std::int64_t staleLimit = samplesIn (0.5, sampleRate);
    const std::int64_t lagFall = std::max (n / 8, 1);
    census.liveCount = 0;

    for (int i = 0; i < kLinkSlotCount; ++i)
    {
        const LinkSlot& slot = registry.slots[i];
        const std::int64_t w = slot.writeCount.load (std::memory_order_acquire);

        // Age is counted in this receiver's samples: at 48 kHz, a write count that stands still
        // for more than 24000 of them ends the live state.
        if (w == census.lastWriteCount[i])
            census.samplesSinceWrite[i] = std::min (census.samplesSinceWrite[i] + n, kSampleCountCap);
        else
        {
            census.lastWriteCount[i] = w;
            census.samplesSinceWrite[i] = 0;
        }

        // group > 0 matters because slots that do not send hold group 0 and would otherwise match
        // a receiver with Link off.
        const bool live = group > 0 && i != ownSlot && w != 0
                          && slot.inUse.load (std::memory_order_acquire)
                          && slot.senderGroup.load (std::memory_order_acquire) == group
                          && std::abs (slot.sampleRate.load (std::memory_order_acquire) - sampleRate) <= 1.0
                          && census.samplesSinceWrite[i] <= staleLimit;

        census.live[i] = live;
        if (! live)
        {
            census.readCursor[i] = 0;
            census.lagSamples[i] = 0;
            continue;
        }
        ++census.liveCount;

        // Without a common timeline, positions cannot be compared; the fetch then takes the newest
        // frame.
        if (! hasTimeline || ! slot.hasTimeline.load (std::memory_order_acquire))
        {
            census.readCursor[i] = 0;
            census.lagSamples[i] = 0;
            continue;
        }

        // How far the sender's newest frame lies behind the last sample of this block.
        const std::int64_t last = framePosition (slot, w - 1);
        const std::int64_t blockEnd = addClamped (position, n - 1);
        // Position 48000 with 512 samples ends at 48511; a newest frame at 47999 gives d = 512,
        // which becomes the lag if that was smaller. If the sender has caught up by the next block
        // (d = 0), the lag falls by 512 / 8 = 64 to 448.
        const std::int64_t d = subtractClamped (blockEnd, last);
        const std::int64_t ahead = subtractClamped (last, position);
        std::int64_t& lag = census.lagSamples[i];

        if (d > tolerance || ahead > n + tolerance)
            lag = 0; // the two timelines do not match
        else if (d > lag)
            lag = d; // the lag rises at once
        else
            lag = std::max (std::max (d, std::int64_t { 0 }), lag - lagFall); // and falls slowly
    }
    return census.liveCount;
}

int fetchLinkSpectra (const LinkRegistry& registry, LinkCensus& census,
                      std::int64_t targetPosition, bool hasTimeline, int blockSize,
                      double sampleRate, float sum[kLinkBandCount]) noexcept
{
    std::fill (sum, sum + kLinkBandCount, 0.0f);
    if (census.liveCount == 0)
        return 0;

    const std::int64_t tolerance = matchTolerance (blockSize, sampleRate);
    int count = 0;

    for (int i = 0; i < kLinkSlotCount; ++i)
    {
        const LinkSlot& slot = registry.slots[i];
        const std::int64_t w = slot.writeCount.load (std::memory_order_acquire);
        if (! census.live[i] || w <= 0)
            continue;

        // With w = 1500, low is 492. The writer's next frame, 1500, replaces frame 476, which
        // leaves a margin of 16 frames before the oldest one read here.
        const std::int64_t low = w > kLinkReadableFrames ? w - kLinkReadableFrames : 0;
        const bool matchTimelines = hasTimeline && slot.hasTimeline.load (std::memory_order_acquire);
        std::int64_t wanted = 0;
        std::int64_t k = w - 1;

        if (matchTimelines)
        {
            // Looking back by the lag asks for a moment the sender has probably published already,
            // even when it runs after this receiver.
            wanted = subtractClamped (targetPosition, census.lagSamples[i]);
            k = findMatchingFrame (slot, w, low, wanted, census.readCursor[i]);
            if (k < 0)
                continue;
        }

        std::int64_t position = 0;
        float powers[kLinkBandCount];
        if (! readLinkFrame (slot.frames[k % kLinkRingFrames], position, powers))
            continue; // under rewrite three times over: skipped for this hop
        // With wanted 48000 and a tolerance of 1984, a frame at 46016 is still used and one at
        // 46015 is not.
        if (matchTimelines && subtractClamped (wanted, position) > tolerance)
            continue; // too old for this hop

        // The decoded powers are linear, so they can be added; the level codes are logarithmic and
        // could not.
        for (int b = 0; b < kLinkBandCount; ++b)
            sum[b] += powers[b];
        ++count;
    }
    return count;
}

int updateLinkCensus (LinkRegistry& registry, int ownSlot, int linkGroup, int linkRole) noexcept
{
    const bool ownValid = ownSlot >= 0 && ownSlot < kLinkSlotCount;
    const bool sends = linkGroup > 0 && linkRole == 1;

    // A sender clears its own receiver mark, so other senders in the group do not count it. Any
    // role but 1 is treated as receiving.
    if (ownValid)
        registry.slots[ownSlot].receiverGroup.store ((sends || linkGroup <= 0) ? 0 : linkGroup,
                                                     std::memory_order_release);
    if (! sends)
        return 0;

    int fed = 0;
    for (int i = 0; i < kLinkSlotCount; ++i)
    {
        const LinkSlot& slot = registry.slots[i];
        // linkGroup is above 0 here, so the comparison also leaves out slots that do not receive.
        // With ownSlot -1 no slot is skipped.
        if (i != ownSlot && slot.inUse.load (std::memory_order_acquire)
            && slot.receiverGroup.load (std::memory_order_acquire) == linkGroup)
            ++fed;
    }
    return fed;
}
} // namespace velmor
