// The Link bridge: slot ownership, the per-block set-up and census, and the engine's fetch
// and publish at each hop end.
#include "processor/LinkBridge.h"

#include <algorithm>

namespace velmor
{
LinkBridge::~LinkBridge()
{
    releaseSlot();
}

int LinkBridge::claimSlot()
{
    if (slotIndex < 0)
        slotIndex = getLinkRegistry().claimSlot();
    return slotIndex;
}

void LinkBridge::releaseSlot()
{
    if (slotIndex < 0)
        return;
    getLinkRegistry().releaseSlot (slotIndex);
    slotIndex = -1;
}

int LinkBridge::beginBlock (int linkGroup, bool sender, bool receiver, int numSamples,
                            std::int64_t blockPosition, bool hostTimeline, double rate) noexcept
{
    group = linkGroup;
    isSender = sender;
    isReceiver = receiver;
    blockSize = std::max (numSamples, 0);
    position = blockPosition;
    hasTimeline = hostTimeline;
    sampleRate = rate;

    int heard = 0;
    if (receiver && slotIndex >= 0)
        heard = findLinkSenders (getLinkRegistry(), slotIndex, group, sampleRate, position,
                                 hasTimeline, blockSize, census);
    else
        census.liveCount = 0; // nothing to fetch this block

    if (! sender)
        stopSending();
    return heard;
}

void LinkBridge::stopSending() noexcept
{
    if (slotIndex >= 0)
        getLinkRegistry().slots[slotIndex].senderGroup.store (0, std::memory_order_release);
}

const float* LinkBridge::fetch (int sampleOffset) noexcept
{
    if (! isReceiver || slotIndex < 0 || census.liveCount == 0)
        return nullptr;
    const int contributors = fetchLinkSpectra (getLinkRegistry(), census,
                                               addClamped (position, sampleOffset),
                                               hasTimeline, blockSize, sampleRate, fetched);
    return contributors > 0 ? fetched : nullptr;
}

void LinkBridge::publish (int sampleOffset, const float* bandPowers) noexcept
{
    if (! isSender || slotIndex < 0 || bandPowers == nullptr)
        return;

    LinkSlot& slot = getLinkRegistry().slots[slotIndex];
    const std::int64_t w = slot.writeCount.load (std::memory_order_acquire);
    writeLinkFrame (slot.frames[w % kLinkRingFrames], addClamped (position, sampleOffset),
                    bandPowers);

    // The header follows the complete frame; writeCount last, so a reader that sees the new
    // count sees the frame and the rate, timeline flag and group it was published with.
    slot.sampleRate.store (sampleRate, std::memory_order_release);
    slot.hasTimeline.store (hasTimeline, std::memory_order_release);
    slot.senderGroup.store (group, std::memory_order_release);
    slot.writeCount.store (w + 1, std::memory_order_release);
}
} // namespace velmor
