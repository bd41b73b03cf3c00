// Raw-value lookup and the per-block snapshot fill; see ParameterPointers.h.
#include "processor/ParameterPointers.h"

#include "processor/Parameters.h"

namespace velmor
{
namespace
{
// Finds a parameter's live value by its id. The id must be one that createParameterLayout adds,
// because the tree returns null for an unknown id and load later dereferences the result without a
// test.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr); // the layout holds every id
    return value;
}

float load (const std::atomic<float>* value) noexcept
{
    // Relaxed order is enough because each value stands alone and publishes no other data. Two
    // loads in one block may therefore straddle a host change.
    return value->load (std::memory_order_relaxed);
}

bool isOn (const std::atomic<float>* value) noexcept
{
    // Toggle stores exactly 0 or 1, so 0.5 lies midway between the two. A NaN compares false and
    // reads as off.
    return load (value) > 0.5f;
}

float fraction (const std::atomic<float>* percent) noexcept
{
    // Only scales, with no clamp: 80 % becomes 0.8, and a signed value keeps its sign.
    return load (percent) * 0.01f;
}

} // namespace

int choiceIndex (const std::atomic<float>* value, int last) noexcept
{
    const float v = load (value);
    // Written as a negated test so that NaN, which fails every comparison, leaves here together
    // with the negative values.
    if (! (v >= 0.0f))
        return 0;
    // Clamped while still a float, since converting a value too large for int would be undefined.
    // With last = 2, a raw 7.0 gives 2 and a raw 1.7 goes on to be cut to 1.
    if (v >= static_cast<float> (last))
        return last;
    return static_cast<int> (v);
}

// The id searches happen here once, so the per-block fill only follows pointers. Fields are
// initialised in the order the struct declares them, so keep this list in that order.
ParameterPointers::ParameterPointers (juce::AudioProcessorValueTreeState& tree)
    : depth (rawValue (tree, ids::depth)),
      target (rawValue (tree, ids::target)),
      mix (rawValue (tree, ids::mix)),
      autosens (rawValue (tree, ids::autosens)),
      threshold (rawValue (tree, ids::threshold)),
      span (rawValue (tree, ids::span)),
      softness (rawValue (tree, ids::softness)),
      bias (rawValue (tree, ids::bias)),
      attack (rawValue (tree, ids::attack)),
      hold (rawValue (tree, ids::hold)),
      release (rawValue (tree, ids::release)),
      smooth (rawValue (tree, ids::smooth)),
      lookahead (rawValue (tree, ids::lookahead)),
      autotime (rawValue (tree, ids::autotime)),
      focuslo (rawValue (tree, ids::focuslo)),
      focushi (rawValue (tree, ids::focushi)),
      edgelo (rawValue (tree, ids::edgelo)),
      edgehi (rawValue (tree, ids::edgehi)),
      smoothlo (rawValue (tree, ids::smoothlo)),
      smoothhi (rawValue (tree, ids::smoothhi)),
      spread (rawValue (tree, ids::spread)),
      tilt (rawValue (tree, ids::tilt)),
      tonal (rawValue (tree, ids::tonal)),
      sibilance (rawValue (tree, ids::sibilance)),
      tails (rawValue (tree, ids::tails)),
      stereo (rawValue (tree, ids::stereo)),
      mid (rawValue (tree, ids::mid)),
      side (rawValue (tree, ids::side)),
      listen (rawValue (tree, ids::listen)),
      output (rawValue (tree, ids::output)),
      bypass (rawValue (tree, ids::bypass)),
      link (rawValue (tree, ids::link)),
      linkrole (rawValue (tree, ids::linkrole))
{
}

// Decibels, milliseconds, hertz and octaves pass through unchanged, percentages become fractions,
// switches become bool and choices become indices. link and linkrole have pointers but are not
// copied here.
void fillParameterSnapshot (const ParameterPointers& p, dsp::ParameterSnapshot& s) noexcept
{
    s.depth = load (p.depth);
    s.target = fraction (p.target);
    s.mix = fraction (p.mix);
    s.autosens = isOn (p.autosens);
    s.threshold = load (p.threshold);
    s.span = load (p.span);
    s.softness = fraction (p.softness);
    // The one signed percentage: -100 to 100 becomes -1 to 1.
    s.bias = fraction (p.bias);
    s.tilt = load (p.tilt);
    s.attack = load (p.attack);
    s.hold = load (p.hold);
    s.release = load (p.release);
    s.smooth = fraction (p.smooth);
    s.autotime = isOn (p.autotime);
    s.focuslo = load (p.focuslo);
    s.focushi = load (p.focushi);
    s.edgelo = load (p.edgelo);
    s.edgehi = load (p.edgehi);
    s.smoothlo = fraction (p.smoothlo);
    s.smoothhi = fraction (p.smoothhi);
    s.spread = load (p.spread);
    s.tonal = fraction (p.tonal);
    s.sibilance = fraction (p.sibilance);
    s.tails = fraction (p.tails);
    // The constant is the upper clamp, so a choice added to stereoModeChoices with a higher index
    // would still arrive as this one.
    s.stereo = choiceIndex (p.stereo, dsp::kStereoLeftRight);
    s.mid = fraction (p.mid);
    s.side = fraction (p.side);
    s.listen = choiceIndex (p.listen, dsp::kListenKey);
    s.output = load (p.output);
    s.bypass = isOn (p.bypass);
}
} // namespace velmor
