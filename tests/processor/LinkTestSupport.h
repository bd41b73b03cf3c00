#pragma once
// Band powers that name the frame they travel in, for the Link tests: band b of frame id
// carries level code 1 + (id + b) mod 255, so consecutive frames differ in every band and a
// frame mixed from two writes, or read from the wrong hop, is recognised.
#include "processor/LinkRegistry.h"

#include <array>
#include <cstdint>

namespace velmor::testing
{
using LinkPowers = std::array<float, kLinkBandCount>;

[[nodiscard]] inline int identifiedCode (std::int64_t id, int band)
{
    return 1 + static_cast<int> ((id + band) % 255);
}

[[nodiscard]] inline LinkPowers identifiedPowers (std::int64_t id)
{
    const float* table = getLinkRegistry().levelTable;
    LinkPowers powers {};
    for (int b = 0; b < kLinkBandCount; ++b)
        powers[static_cast<std::size_t> (b)] = table[identifiedCode (id, b)];
    return powers;
}

/** True when every band holds exactly the power of frame id. */
[[nodiscard]] inline bool isIdentifiedFrame (const float* powers, std::int64_t id)
{
    const float* table = getLinkRegistry().levelTable;
    for (int b = 0; b < kLinkBandCount; ++b)
        if (powers[b] != table[identifiedCode (id, b)])
            return false;
    return true;
}
} // namespace velmor::testing
