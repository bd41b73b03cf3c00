#pragma once
// What the timing picture's tests read off a picture of it: the pixels along the dashed
// held-key curve, wherever it runs apart from the burst's curve.
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/views/MotionView.h"

#include <cmath>

namespace velmor::testing
{
/** Points along the held-key curve, about half a pixel apart, as sampled for the dashes. */
struct DashCount
{
    int lit = 0;  // clearly brighter than the fill on either side of the curve
    int dark = 0; // hardly brighter: in a gap between two dashes
};

/** Counts the points of the held-key curve that are drawn lit and dark in a picture of view
    (taken at scale, the view's top-left at origin in the picture), after the key has ended
    and where the held key's cut lies at least 0.25 above the burst's. With the held curve
    given empty (Auto timing off) nothing is counted. */
inline DashCount countHeldKeyDashes (const ui::MotionView& view, const juce::Image& image, float scale,
                                     juce::Point<float> origin = {})
{
    const auto s = view.buildScenario();
    const auto held = view.simulate (s);
    DashCount count;
    if (held.size() != s.samples.size() || held.size() < 3)
        return count;

    const auto last = static_cast<float> (held.size() - 1);
    const auto pointOf = [&] (std::size_t i)
    {
        return juce::Point<float> (view.timeToX (s, s.startMs + static_cast<float> (i) * s.spanMs / last), view.cutToY (held[i]));
    };
    const auto lightAt = [&] (juce::Point<float> p)
    {
        const auto q = ((p + origin) * scale).toInt();
        return brightness (image, q.x, q.y);
    };

    juce::Point<float> previous { -100.0f, -100.0f };
    for (std::size_t i = 1; i + 1 < held.size(); ++i)
    {
        const auto p = pointOf (i);
        if (s.startMs + static_cast<float> (i) * s.stepMs < s.burstMs || held[i] < s.samples[i] + 0.25f
            || p.getDistanceFrom (previous) < 0.5f)
            continue;
        previous = p;
        // The fill 4 px to either side across the curve.
        const auto along = pointOf (i + 1) - pointOf (i - 1);
        const float length = std::max (along.getDistanceFromOrigin(), 1e-6f);
        const juce::Point<float> across { -along.y / length * 4.0f, along.x / length * 4.0f };
        const float fill = std::min (lightAt (p + across), lightAt (p - across));
        const float light = lightAt (p);
        count.lit += light > fill + 20.0f ? 1 : 0;
        count.dark += light < fill + 6.0f ? 1 : 0;
    }
    return count;
}
} // namespace velmor::testing
