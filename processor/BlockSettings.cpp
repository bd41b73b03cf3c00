// The per-block settings of the engine; see BlockSettings.h.
#include "processor/BlockSettings.h"

namespace velmor
{
namespace
{
constexpr int lastLinkGroup = 4;
constexpr int sendRole = 1;
} // namespace

LinkRole readLinkRole (const ParameterPointers& pointers) noexcept
{
    LinkRole role;
    role.group = choiceIndex (pointers.link, lastLinkGroup);
    // Group 0 leaves both flags false; in any other group exactly one is true, since receiver is
    // the opposite of sender.
    role.sender = role.group > 0 && choiceIndex (pointers.linkrole, sendRole) == sendRole;
    role.receiver = role.group > 0 && ! role.sender;
    return role;
}

float lookaheadToApply (const ParameterPointers& pointers) noexcept
{
    return readLinkRole (pointers).sender ? 0.0f : pointers.lookahead->load (std::memory_order_relaxed);
}

LinkRole fillBlockSnapshot (const ParameterPointers& pointers, float appliedLookaheadMs,
                            dsp::ParameterSnapshot& snapshot) noexcept
{
    fillParameterSnapshot (pointers, snapshot);
    snapshot.lookahead = appliedLookaheadMs;

    const LinkRole role = readLinkRole (pointers);

    // Done after the fill so that the parameter's depth cannot replace the 0. Just after a switch
    // to Send, the depth is already 0 while appliedLookaheadMs may still be the earlier delay.
    if (role.sender)
        snapshot.depth = 0.0f;

    return role;
}
} // namespace velmor
