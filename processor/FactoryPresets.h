// The factory presets compiled into the program: 18 sounds for typical keying jobs, in menu
// order, each a list of parameter values. Parameters an entry does not name take their
// defaults when it is applied.
#pragma once

#include <vector>

namespace velmor
{
/** One parameter value of a factory preset, in the parameter's real units. */
struct ParameterOverride
{
    const char* id;
    float value;
};

/** One entry of the factory table; its index in the table is its factory index. */
struct FactoryPreset
{
    const char* name;
    const char* category;
    const char* description;
    std::vector<ParameterOverride> overrides;
};

/** The factory table, built once on first use (thread-safe) and shared by every instance. */
[[nodiscard]] const std::vector<FactoryPreset>& getFactoryPresets();
} // namespace velmor
