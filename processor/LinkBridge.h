#pragma once
// The processor's side of Link: owns the instance's registry slot, takes the Link role and
// timeline of each block, and implements the engine's LinkTap, publishing the instance's own
// input band powers when it sends and fetching the summed powers of its group's live senders
// when it receives.
#include "engine/LinkTap.h"
#include "processor/LinkRegistry.h"

#include <cstdint>

namespace velmor
{
class alignas(32) LinkBridge final : public dsp::LinkTap
{
public:
    LinkBridge() noexcept = default;
    /** Releases the slot when one is still held. */
    ~LinkBridge() override;
    LinkBridge (const LinkBridge&) = delete;
    LinkBridge& operator= (const LinkBridge&) = delete;

    /** Claims a registry slot (message thread, once, when the processor is built) and
        returns its index; -1 when all are taken, and Link then does nothing for the
        instance. A bridge that already holds a slot keeps it. */
    int claimSlot();
    /** Gives the slot back (message thread, when the processor goes away). */
    void releaseSlot();
    /** The claimed slot, -1 for none. */
    [[nodiscard]] int getSlotIndex() const noexcept { return slotIndex; }

    /** Takes this block's Link set-up (audio thread, before the engine runs): group 0..4,
        role flags, sample count, the position of the block's first sample and whether it is
        the host's, and the engine's sample rate. A receiver takes its census of live
        senders; any instance that does not send leaves its group's senders at once. Returns
        the live senders heard (0 unless receiving with a slot). */
    int beginBlock (int linkGroup, bool sender, bool receiver, int numSamples,
                    std::int64_t blockPosition, bool hostTimeline, double rate) noexcept;

    /** Stops counting as a sender of any group until the next publish (also used by the
        bypassed block, which does not set up the bridge). */
    void stopSending() noexcept;

    // dsp::LinkTap
    const float* fetch (int sampleOffset) noexcept override;
    void publish (int sampleOffset, const float* bandPowers) noexcept override;

    /** What the last census found (audio thread). */
    [[nodiscard]] const LinkCensus& getCensus() const noexcept { return census; }

private:
    int slotIndex = -1;
    int group = 0;
    int blockSize = 0;
    bool isSender = false;
    bool isReceiver = false;
    bool hasTimeline = false;
    std::int64_t position = 0;
    double sampleRate = 44100.0;
    LinkCensus census;
    float fetched[kLinkBandCount] {};
};
} // namespace velmor
