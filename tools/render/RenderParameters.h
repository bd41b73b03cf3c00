#pragma once
// The effect's parameter tree for velmor-render, built from the effect's own layout on a
// minimal processor that owns nothing else (the same tree the processor tests use), so that
// the renderer reaches the engine through the same parameters, raw values and snapshot fill
// as the processor. Settings from the command line are written through the parameters as a
// host would write them.
#include "tests/processor/ParameterTree.h"

#include <string>

namespace velmor::render
{
class RenderParameters
{
public:
    /** Sets parameter id from a typed text: a plain number in the parameter's real units, or
        any text its own text parser reads ("1.5 s", "5 kHz", "Late 30", a choice name, "on").
        Returns an empty string when the value was set, else a one-line error; a value outside
        the parameter's range is an error, not silently clamped. */
    [[nodiscard]] std::string set (const std::string& id, const std::string& text);

    [[nodiscard]] juce::AudioProcessorValueTreeState& tree() noexcept { return parameters.state; }

    /** One line per parameter in host order: id, name, the values it takes, its default. */
    [[nodiscard]] std::string describe() const;

private:
    testing::ParameterTree parameters;
};
} // namespace velmor::render
