// The lookahead delay line: a power-of-two ring buffer read at the delay in force, with a
// linear fade from the previous read position while a delay change runs.
#include "engine/LookaheadDelay.h"

#include <algorithm>
#include <cstring>

namespace velmor::dsp
{
void LookaheadDelay::prepare (int longestDelay, int crossfadeSamples)
{
    size = 2;
    while (size < longestDelay + 2)
        size *= 2;
    mask = size - 1;
    buffer.assign (size_t (size), 0.0f);
    crossfadeLength = std::max (1, crossfadeSamples);
    delay = std::clamp (delay, 0, size - 2);
    clear();
}

void LookaheadDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    previousDelay = delay;
    writeIndex = 0;
    crossfadeCountdown = 0;
}

void LookaheadDelay::setDelay (int samples) noexcept
{
    const int clamped = std::clamp (samples, 0, std::max (0, size - 2));
    if (clamped == delay)
        return;
    previousDelay = delay;
    crossfadeCountdown = crossfadeLength;
    delay = clamped;
}

void LookaheadDelay::process (const float* in, float* out, int count) noexcept
{
    if (buffer.empty())
    {
        if (in != out && count > 0)
            std::memmove (out, in, size_t (count) * sizeof (float));
        return;
    }

    float* const ring = buffer.data();

    // Without a delay change under way, and when the run and the delay fit in the ring (so
    // the run's writes never reach a position it still has to read), the whole run is
    // written and then read back delayed: the same samples as one after the other.
    if (crossfadeCountdown == 0 && delay + count <= size)
    {
        const int first = std::min (count, size - writeIndex);
        std::memcpy (ring + writeIndex, in, size_t (first) * sizeof (float));
        std::memcpy (ring, in + first, size_t (count - first) * sizeof (float));
        const int readIndex = (writeIndex - delay) & mask;
        const int firstRead = std::min (count, size - readIndex);
        std::memmove (out, ring + readIndex, size_t (firstRead) * sizeof (float));
        std::memmove (out + firstRead, ring, size_t (count - firstRead) * sizeof (float));
        writeIndex = (writeIndex + count) & mask;
        return;
    }

    for (int j = 0; j < count; ++j)
    {
        ring[writeIndex] = in[j];
        float y = ring[(writeIndex - delay) & mask];
        if (crossfadeCountdown > 0)
        {
            // The fraction of the old read position still heard, in floating point.
            const float old = ring[(writeIndex - previousDelay) & mask];
            y = y + (old - y) * (float (crossfadeCountdown) / float (crossfadeLength));
            --crossfadeCountdown;
        }
        out[j] = y;
        writeIndex = (writeIndex + 1) & mask;
    }
}
} // namespace velmor::dsp
