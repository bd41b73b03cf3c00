#pragma once
// The lookahead: delays one main channel by a whole number of samples so that cuts computed
// from the key arrive slightly before the music they make room for. A change of the delay
// fades linearly from the old read position to the new one, so it never clicks.
#include <vector>

namespace velmor::dsp
{
class LookaheadDelay
{
public:
    /** No buffer yet: passes the input through unchanged until prepared. */
    LookaheadDelay() = default;

    /** Sizes the buffer for delays up to longestDelay samples (a power of two of at least
        longestDelay + 2 samples), sets the length of a delay change's fade (at least 1
        sample), then clears. Allocates; not for the audio thread. */
    void prepare (int longestDelay, int crossfadeSamples);

    /** Buffer zeroed, write position 0, any fade ended. */
    void clear() noexcept;

    /** Sets the delay (clamped to 0 .. buffer size - 2). A new value starts a fade from the
        delay in force, also when a fade is running. */
    void setDelay (int samples) noexcept;

    /** Delays count samples from in to out (in and out may be the same buffer). */
    void process (const float* in, float* out, int count) noexcept;

    [[nodiscard]] int delaySamples() const noexcept { return delay; }
    [[nodiscard]] int bufferSize() const noexcept { return size; }
    [[nodiscard]] int crossfadeSamples() const noexcept { return crossfadeLength; }

private:
    std::vector<float> buffer;
    int size = 1;
    int mask = 0; // size - 1
    int writeIndex = 0;
    int delay = 0;         // the delay in force
    int previousDelay = 0; // the delay faded out during a change
    int crossfadeLength = 1;
    int crossfadeCountdown = 0; // samples left of the change
};
} // namespace velmor::dsp
