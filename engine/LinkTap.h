#pragma once
// The engine's only view of other instances in the same process: at every hop end it
// fetches the Link group's band powers (when the instance receives) and publishes its own
// input band powers (when it sends). The processor's Link bridge implements it; whether a
// fetch returns data or a publish goes anywhere depends on the instance's Link role, which
// the engine does not know.

namespace velmor::dsp
{
class LinkTap
{
public:
    virtual ~LinkTap() = default;

    /** Link band powers (64 linear mean squares, on the engine's own scale) for the hop that
        ends sampleOffset samples into the current block, or nullptr when there are none.
        The pointer stays valid until the next call on the same tap. */
    virtual const float* fetch (int sampleOffset) noexcept = 0;

    /** This instance's input band powers (64 floats) for the hop that ends sampleOffset
        samples into the block; the buffer is valid during the call only. */
    virtual void publish (int sampleOffset, const float* bandPowers) noexcept = 0;
};
} // namespace velmor::dsp
