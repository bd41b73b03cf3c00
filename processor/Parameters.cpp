// The parameter table and its builders; see Parameters.h.
#include "processor/Parameters.h"

#include "processor/ParameterText.h"

#include <atomic>
#include <cmath>

namespace velmor
{
namespace
{
/** An on/off parameter: a normalised value of exactly 0 or 1, shown as "Off" or "On", that
    reads "on", "yes", "true" or a number from 0.5 up as on. */
class Toggle final : public juce::RangedAudioParameter
{
public:
    // The default is kept twice: value changes with the host, while defaultValue stays fixed for
    // getDefaultValue.
    Toggle (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn)
        : juce::RangedAudioParameter (parameterId, parameterName),
          value (defaultOn ? 1.0f : 0.0f),
          defaultValue (defaultOn ? 1.0f : 0.0f)
    {
    }

    ~Toggle() override = default;

    float getValue() const override { return value.load(); }

    void setValue (float newValue) override
    {
        // Snapping at 0.5 keeps the stored value at exactly 0 or 1 whatever the host sends: 0.7
        // becomes 1, and a NaN fails the test and becomes 0. The old value that exchange returns
        // is not needed.
        value.exchange (newValue >= 0.5f ? 1.0f : 0.0f);
    }

    float getDefaultValue() const override { return defaultValue; }
    // Two steps, discrete and boolean belong together: they let a host present the parameter as a
    // switch instead of a continuous control.
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }

    juce::String getText (float normalisedValue, int /*maximumLength*/) const override
    {
        // Uses the threshold of setValue, so the text for a value the host only asks about, such
        // as 0.7, matches what setting it would give.
        return normalisedValue >= 0.5f ? "On" : "Off";
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto t = text.toLowerCase().trim();
        if (t == "on" || t == "yes" || t == "true")
            return 1.0f;
        // Text without a leading number converts to 0, so "off", "no" and an empty text need no
        // case of their own. "1" and "100" both give on.
        return t.getDoubleValue() >= 0.5 ? 1.0f : 0.0f;
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    // Atomic because the host may set the value on one thread while another reads it.
    std::atomic<float> value;
    const float defaultValue;
    // Start 0, end 1 and interval 1 make the real value equal to the normalised one, so the raw
    // value in the tree is also 0 or 1.
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
};

juce::NormalisableRange<float> linearRange (float start, float end, float step)
{
    // Skew 1 maps evenly, so the middle of the travel is the middle of the range.
    return { start, end, step, 1.0f, false };
}

/** A range whose skew puts the real value `centre` at the middle of the normalised range. */
juce::NormalisableRange<float> centredRange (float start, float end, float step, float centre)
{
    auto range = linearRange (start, end, step);
    // The centre must lie strictly between start and end, as the skew is log (0.5) / log ((centre
    // - start) / (end - start)). For 0 to 36 with centre 12 that is about 0.63, and (1/3)^0.63
    // gives 0.5.
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

// Both ends must be above zero and differ, since the mapping divides by the start and by the
// logarithm of their ratio.
juce::NormalisableRange<float> logFrequencyRange (float start, float end)
{
    // Mapped in double: in float, about one value in fifty would not survive
    // value -> proportion -> value, and a restored value would differ from the one stored.
    auto toValue = [] (float rangeStart, float rangeEnd, float proportion)
    {
        const double p = juce::jlimit (0.0, 1.0, static_cast<double> (proportion));
        const double ratio = static_cast<double> (rangeEnd) / static_cast<double> (rangeStart);
        // Equal steps of p multiply the frequency equally. From 20 to 20480 the ratio is 1024, so
        // p = 0.5 gives 20 x 32 = 640 Hz.
        return static_cast<float> (static_cast<double> (rangeStart) * std::pow (ratio, p));
    };
    auto toProportion = [] (float rangeStart, float rangeEnd, float v)
    {
        const double ratio = static_cast<double> (rangeEnd) / static_cast<double> (rangeStart);
        const double p = std::log (static_cast<double> (v) / static_cast<double> (rangeStart))
                         / std::log (ratio);
        // A negative v has no logarithm and gives NaN, which jlimit would pass through, so it is
        // caught first and mapped to the start. A v of 0 gives minus infinity, which the clamp
        // turns into 0.
        return std::isnan (p) ? 0.0f : static_cast<float> (juce::jlimit (0.0, 1.0, p));
    };
    // A float proportion resolves the ten octaves to about 3e-7 of the value, so a typed
    // "1 kHz" would come back as 999.9999 Hz and then read "1000 Hz". A value that close to
    // a step of its text (1 Hz below 1 kHz, 10 Hz below 10 kHz, 100 Hz above) is that step.
    auto snap = [] (float rangeStart, float rangeEnd, float v)
    {
        // Tested before the clamp, because NaN fails both comparisons inside jlimit and would come
        // out unchanged.
        if (std::isnan (v))
            return rangeStart;
        v = juce::jlimit (rangeStart, rangeEnd, v);
        const double value = v;
        // The limits sit half a step below 1000 and 10000, where rounding to the finer step
        // already arrives at the round number.
        const double step = value < 999.5 ? 1.0 : (value < 9995.0 ? 10.0 : 100.0);
        const double nearest = std::round (value / step) * step;
        // The tolerance is relative. 999.9999 is 0.0001 from 1000, within about 0.001, and becomes
        // 1000; 1003.7 is 3.7 away from its nearest step and stays as it is.
        const bool onStep = std::abs (value - nearest) <= 1.0e-6 * value;
        // Clamped again because an end of the range need not be a step, and rounding could land
        // just outside it.
        return onStep ? juce::jlimit (rangeStart, rangeEnd, static_cast<float> (nearest)) : v;
    };
    // The order is from proportion, to proportion, snap. All three have the same signature, so a
    // swap would still compile.
    return { start, end, std::move (toValue), std::move (toProportion), std::move (snap) };
}

std::unique_ptr<juce::AudioParameterFloat>
    makeFloatParameter (const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue,
                        const juce::String& unitLabel, bool automatable)
{
    // Times read "8 ms" or "1.5 s", frequencies "200 Hz" or "5 kHz": with a fixed label beside
    // a bare number a host would show "1.5 ms" for 1.5 seconds, so these texts carry the unit.
    const bool ownUnit = textCarriesUnit (id);
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (ownUnit ? juce::String() : unitLabel)
                          .withAutomatable (automatable)
                          .withStringFromValueFunction ([id, ownUnit] (float v, int /*maximumLength*/)
                                                        { return formatParameterValue (id, v, ownUnit); })
                          .withValueFromStringFunction ([id] (const juce::String& text)
                                                        { return parseParameterValue (id, text); });
    // defaultValue is in real units, such as 8 for 8 ms, not a normalised position.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                        defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterChoice>
    makeChoiceParameter (const juce::String& id, const juce::String& name,
                         const juce::StringArray& choices, bool automatable)
{
    // The fixed default index 0 makes the first entry of each list the default.
    return std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { id, 1 }, name, choices, 0,
        juce::AudioParameterChoiceAttributes().withAutomatable (automatable));
}

const juce::StringArray& stereoModeChoices()
{
    // The position in the list is the value that choiceIndex hands to the engine, so reordering
    // the entries changes what a stored index selects. The list is built on the first call and
    // shared afterwards.
    static const juce::StringArray choices { "Linked", "Mid / Side", "Left / Right" };
    return choices;
}

const juce::StringArray& listenChoices()
{
    static const juce::StringArray choices { "Output", "Change", "Key" };
    return choices;
}

const juce::StringArray& linkGroupChoices()
{
    // "Off" must stay first, as index 0 is the default and a new instance then starts unlinked.
    static const juce::StringArray choices { "Off", "A", "B", "C", "D" };
    return choices;
}

const juce::StringArray& linkRoleChoices()
{
    static const juce::StringArray choices { "Receive", "Send" };
    return choices;
}

// Parameters are added in the order of parameterIds, and the two lists must be changed together,
// along with parameterCount. The layout takes ownership of each parameter.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto addFloat = [&layout] (const char* id, const char* name, juce::NormalisableRange<float> range,
                               float defaultValue, const char* unit, bool automatable = true)
    {
        layout.add (makeFloatParameter (id, name, std::move (range), defaultValue, unit, automatable));
    };
    // Toggles pass their own version hint, while the float and choice builders always use 1.
    auto addToggle = [&layout] (const char* id, const char* name, bool defaultOn, int version)
    {
        layout.add (std::make_unique<Toggle> (juce::ParameterID { id, version }, name, defaultOn));
    };
    auto addChoice = [&layout] (const char* id, const char* name, const juce::StringArray& choices,
                                bool automatable)
    {
        layout.add (makeChoiceParameter (id, name, choices, automatable));
    };

    // Half of the travel covers 0 to 12 dB, leaving finer control over small cuts; the other half
    // covers 12 to 36.
    addFloat (ids::depth, "Max Cut", centredRange (0.0f, 36.0f, 0.01f, 12.0f), 9.0f, "dB");
    addFloat (ids::target, "Clarity", linearRange (40.0f, 100.0f, 0.1f), 80.0f, "%");
    addFloat (ids::mix, "Mix", linearRange (0.0f, 100.0f, 0.1f), 100.0f, "%");
    addToggle (ids::autosens, "Auto Sensitivity", true, 1);
    addFloat (ids::threshold, "Start", linearRange (-80.0f, 0.0f, 0.01f), -50.0f, "dB");
    addFloat (ids::span, "Range", centredRange (1.0f, 48.0f, 0.01f, 18.0f), 24.0f, "dB");
    addFloat (ids::softness, "Softness", linearRange (0.0f, 100.0f, 0.1f), 60.0f, "%");
    addFloat (ids::bias, "Curve", linearRange (-100.0f, 100.0f, 0.1f), 100.0f, "%");
    // Starts at 0.1 ms, so unlike Hold it cannot be set to zero.
    addFloat (ids::attack, "Attack", centredRange (0.1f, 250.0f, 0.01f, 12.0f), 8.0f, "ms");
    addFloat (ids::hold, "Hold", centredRange (0.0f, 500.0f, 0.1f, 60.0f), 0.0f, "ms");
    addFloat (ids::release, "Release", centredRange (5.0f, 3000.0f, 0.1f, 180.0f), 160.0f, "ms");
    addFloat (ids::smooth, "Smooth", linearRange (0.0f, 100.0f, 0.1f), 50.0f, "%");
    // The only float withheld from automation. Its value reaches the engine through the processor
    // together with the latency, not through fillParameterSnapshot.
    addFloat (ids::lookahead, "Lookahead", linearRange (0.0f, 30.0f, 0.1f), 0.0f, "ms", false);
    // JUCE uses the version hint to order Audio Unit parameters, so changing this 2 could move
    // parameters in such hosts.
    addToggle (ids::autotime, "Auto Timing", true, 2);
    // On this range 200 Hz sits at about 0.33 of the travel, and the 5000 Hz of High Limit at
    // about 0.80.
    addFloat (ids::focuslo, "Low Limit", logFrequencyRange (20.0f, 20480.0f), 200.0f, "Hz");
    addFloat (ids::focushi, "High Limit", logFrequencyRange (20.0f, 20480.0f), 5000.0f, "Hz");
    // A centre at a quarter of the range gives a skew of 0.5, so the value is 3 x p squared: p =
    // 0.5 gives 0.75 octaves.
    addFloat (ids::edgelo, "Low Fade", centredRange (0.0f, 3.0f, 0.01f, 0.75f), 3.0f, "oct");
    addFloat (ids::edgehi, "High Fade", centredRange (0.0f, 3.0f, 0.01f, 0.75f), 2.0f, "oct");
    addFloat (ids::smoothlo, "Low Fade Softness", linearRange (0.0f, 100.0f, 0.1f), 25.0f, "%");
    addFloat (ids::smoothhi, "High Fade Softness", linearRange (0.0f, 100.0f, 0.1f), 25.0f, "%");
    addFloat (ids::spread, "Cut Width", centredRange (0.0f, 2.0f, 0.01f, 0.4f), 0.25f, "oct");
    addFloat (ids::tilt, "Key Tilt", linearRange (-6.0f, 6.0f, 0.01f), 0.0f, "dB/oct");
    addFloat (ids::tonal, "Ignore Noise", linearRange (0.0f, 100.0f, 0.1f), 0.0f, "%");
    addFloat (ids::sibilance, "Ignore Esses", linearRange (0.0f, 100.0f, 0.1f), 50.0f, "%");
    addFloat (ids::tails, "Ignore Tails", linearRange (0.0f, 100.0f, 0.1f), 0.0f, "%");
    addChoice (ids::stereo, "Stereo", stereoModeChoices(), true);
    addFloat (ids::mid, "Mid Amount", linearRange (0.0f, 100.0f, 0.1f), 100.0f, "%");
    addFloat (ids::side, "Side Amount", linearRange (0.0f, 100.0f, 0.1f), 100.0f, "%");
    addChoice (ids::listen, "Listen", listenChoices(), false);
    // The range is not symmetric, so the default of 0 dB sits at two thirds of the travel, not at
    // its middle.
    addFloat (ids::output, "Output", linearRange (-24.0f, 12.0f, 0.01f), 0.0f, "dB");
    addToggle (ids::bypass, "Bypass", false, 1);
    addChoice (ids::link, "Link", linkGroupChoices(), false);
    addChoice (ids::linkrole, "Link Role", linkRoleChoices(), false);

    return layout;
}
} // namespace velmor
