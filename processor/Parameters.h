#pragma once
// The effect's 33 host parameters: their ids, the layout that builds them for the
// processor's parameter tree (in the order hosts see them), the builders behind it and the
// choice lists that the editor shows too.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace velmor
{
/** The parameter ids, as the host, the stored state and the presets know them. */
namespace ids
{
inline constexpr const char* depth = "depth";
inline constexpr const char* target = "target";
inline constexpr const char* mix = "mix";
inline constexpr const char* autosens = "autosens";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* span = "span";
inline constexpr const char* softness = "softness";
inline constexpr const char* bias = "bias";
inline constexpr const char* attack = "attack";
inline constexpr const char* hold = "hold";
inline constexpr const char* release = "release";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* lookahead = "lookahead";
inline constexpr const char* autotime = "autotime";
inline constexpr const char* focuslo = "focuslo";
inline constexpr const char* focushi = "focushi";
inline constexpr const char* edgelo = "edgelo";
inline constexpr const char* edgehi = "edgehi";
inline constexpr const char* smoothlo = "smoothlo";
inline constexpr const char* smoothhi = "smoothhi";
inline constexpr const char* spread = "spread";
inline constexpr const char* tilt = "tilt";
inline constexpr const char* tonal = "tonal";
inline constexpr const char* sibilance = "sibilance";
inline constexpr const char* tails = "tails";
inline constexpr const char* stereo = "stereo";
inline constexpr const char* mid = "mid";
inline constexpr const char* side = "side";
inline constexpr const char* listen = "listen";
inline constexpr const char* output = "output";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* link = "link";
inline constexpr const char* linkrole = "linkrole";
} // namespace ids

inline constexpr int parameterCount = 33;

/** Every parameter id in host order. */
inline constexpr std::array<const char*, parameterCount> parameterIds {
    ids::depth,    ids::target,   ids::mix,       ids::autosens, ids::threshold, ids::span,
    ids::softness, ids::bias,     ids::attack,    ids::hold,     ids::release,   ids::smooth,
    ids::lookahead, ids::autotime, ids::focuslo,  ids::focushi,  ids::edgelo,    ids::edgehi,
    ids::smoothlo, ids::smoothhi, ids::spread,    ids::tilt,     ids::tonal,     ids::sibilance,
    ids::tails,    ids::stereo,   ids::mid,       ids::side,     ids::listen,    ids::output,
    ids::bypass,   ids::link,     ids::linkrole
};

/** The 33 parameters in host order, for the processor's parameter tree. */
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A float parameter (version hint 1) whose texts come from formatParameterValue and
    parseParameterValue. A parameter whose text switches unit (times, frequencies) carries the
    unit in its host text and reports no label; every other one reports unitLabel. */
[[nodiscard]] std::unique_ptr<juce::AudioParameterFloat>
    makeFloatParameter (const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue,
                        const juce::String& unitLabel, bool automatable);

/** A choice parameter (version hint 1, default index 0, no label); its text is the choice. */
[[nodiscard]] std::unique_ptr<juce::AudioParameterChoice>
    makeChoiceParameter (const juce::String& id, const juce::String& name,
                         const juce::StringArray& choices, bool automatable);

/** A logarithmic range from start to end without interval, mapped in double precision so
    that a value made from a proportion maps back to exactly that proportion. Its legal value
    of a value within 1e-6 of a step of the frequency texts (1 Hz below 1 kHz, 10 Hz below
    10 kHz, 100 Hz above) is that step, so that every frequency text reads back exactly. */
[[nodiscard]] juce::NormalisableRange<float> logFrequencyRange (float start, float end);

/** "Linked", "Mid / Side", "Left / Right". */
[[nodiscard]] const juce::StringArray& stereoModeChoices();
/** "Output", "Change", "Key". */
[[nodiscard]] const juce::StringArray& listenChoices();
/** "Off", then the Link groups "A" to "D". */
[[nodiscard]] const juce::StringArray& linkGroupChoices();
/** "Receive", "Send". */
[[nodiscard]] const juce::StringArray& linkRoleChoices();
} // namespace velmor
