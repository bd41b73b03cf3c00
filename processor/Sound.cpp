// The sound tree's shared rules: preset parameters, migration and the file form (see Sound.h).
#include "processor/Sound.h"

#include "processor/Parameters.h"
#include "processor/StoredNumber.h"


namespace velmor
{
namespace
{
// Parameter ids are short plain names; anything else in a file is not one of ours.
constexpr int maxParameterIdLength = 64;

[[nodiscard]] bool isUsableParameterId (const juce::String& id)
{
    return id.isNotEmpty() && id.length() <= maxParameterIdLength && juce::XmlElement::isValidXmlName (id);
}
} // namespace

bool isPresetParameter (const juce::String& parameterId)
{
    return parameterId != ids::link && parameterId != ids::linkrole && parameterId != ids::listen
        && parameterId != ids::bypass;
}

void migrateSound (juce::ValueTree& sound, int storedVersion)
{
    if (! sound.isValid() || storedVersion >= currentSoundVersion)
        return;

    // Version 1 had a "margin" setting and no automatic sensitivity.
    if (storedVersion < 2)
    {
        sound.removeProperty ("margin", nullptr);
        sound.setProperty (ids::autosens, 0.0, nullptr);
    }

    // Versions before 4 chose a timing "method" instead of automatic timing.
    sound.removeProperty ("method", nullptr);
    sound.setProperty (ids::autotime, 0.0, nullptr);

    // Parameters those versions did not store: the values that reproduce their behaviour.
    for (const auto& [id, value] : { std::pair<const char*, double> { ids::depth, 12.0 },
                                     std::pair<const char*, double> { ids::bias, 0.0 },
                                     std::pair<const char*, double> { ids::sibilance, 0.0 } })
        if (! sound.hasProperty (id))
            sound.setProperty (id, value, nullptr);
}

int readSoundVersion (const juce::XmlElement& element, int fallback)
{
    const auto version = readStoredNumber (element, "version");
    return version ? clampToInt (*version, 1, currentSoundVersion) : fallback;
}

juce::ValueTree readSoundParams (const juce::XmlElement& parent)
{
    juce::ValueTree sound (soundType);

    for (const auto* param : parent.getChildWithTagNameIterator ("Param"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = readStoredNumber (*param, "value");

        if (! isUsableParameterId (id) || ! value.has_value())
            continue;

        sound.setProperty (id, *value, nullptr);
    }

    return sound;
}

void writeSoundParams (juce::XmlElement& parent, const juce::ValueTree& sound)
{
    for (int i = 0; i < sound.getNumProperties(); ++i)
    {
        const auto name = sound.getPropertyName (i);
        auto* param = parent.createNewChildElement ("Param");
        param->setAttribute ("id", name.toString());
        param->setAttribute ("value", static_cast<double> (sound.getProperty (name)));
    }
}
} // namespace velmor
