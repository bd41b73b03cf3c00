#pragma once
// The settings the engine gets for every audio block, in one place for the processor and the
// renderer, so that both drive the engine the same way: the instance's Link role read from the
// raw parameters, the lookahead to apply and report as latency, and the block's snapshot.
#include "engine/ParameterSnapshot.h"
#include "processor/ParameterPointers.h"

namespace velmor
{
/** The instance's Link role, read once from the raw values. */
struct LinkRole
{
    int group = 0;         // 0 off, 1 to 4 for groups A to D
    bool sender = false;   // in a group with the Send role
    bool receiver = false; // in a group with the Receive role
};

[[nodiscard]] LinkRole readLinkRole (const ParameterPointers& pointers) noexcept;

/** The lookahead (ms) to apply and report as latency: 0 in the Send role (a sender adds no
    delay), else the parameter. The processor moves the applied lookahead to this value only
    where it sets the latency too, never from a block. */
[[nodiscard]] float lookaheadToApply (const ParameterPointers& pointers) noexcept;

/** Fills the snapshot for one block: the raw values converted, appliedLookaheadMs (the
    lookahead the reported latency stands for) as its lookahead, and in the Send role depth 0
    (a sender makes no cut; its output gain and listen mode still act). Returns the Link role
    the snapshot was made for. Allocates nothing, locks nothing. */
LinkRole fillBlockSnapshot (const ParameterPointers& pointers, float appliedLookaheadMs,
                            dsp::ParameterSnapshot& snapshot) noexcept;
} // namespace velmor
