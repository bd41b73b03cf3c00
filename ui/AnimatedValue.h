#pragma once
// The displayed position of a rotary control: a 140 ms cubic ease-out from where it was shown
// to where the value now is. Values are slider proportions 0..1; times are the framework's
// millisecond counter.
#include <juce_core/juce_core.h>

namespace velmor::ui
{
struct AnimatedValue
{
    static constexpr juce::uint32 durationMs = 140;

    /** Starts a transition from the value shown now to target. */
    void animateTo (float target) { animateTo (target, juce::Time::getMillisecondCounter()); }

    [[nodiscard]] float getValue() const { return getValue (juce::Time::getMillisecondCounter()); }
    [[nodiscard]] bool isAnimating() const { return isAnimating (juce::Time::getMillisecondCounter()); }

    /** Shows target at once (no transition). */
    void jumpTo (float target) noexcept
    {
        from = to = target;
        startMs = 0;
    }

    // The same at a given time, for callers (and tests) that hold the clock themselves.
    void animateTo (float target, juce::uint32 nowMs)
    {
        from = getValue (nowMs);
        to = target;
        startMs = nowMs == 0 ? 1 : nowMs; // 0 means idle
    }

    [[nodiscard]] float getValue (juce::uint32 nowMs) const
    {
        if (startMs == 0)
            return to;
        const float u = (float) (juce::int32) (nowMs - startMs) / (float) durationMs;
        if (u >= 1.0f)
            return to;
        const float rest = 1.0f - juce::jmax (u, 0.0f);
        return to + (from - to) * rest * rest * rest;
    }

    [[nodiscard]] bool isAnimating (juce::uint32 nowMs) const noexcept
    {
        return startMs != 0 && nowMs - startMs < durationMs;
    }

    float from = 0.0f;
    float to = 0.0f;
    juce::uint32 startMs = 0; // 0 = idle
};
} // namespace velmor::ui
