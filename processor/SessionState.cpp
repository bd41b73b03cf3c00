// The stored processor state (see SessionState.h).
#include "processor/SessionState.h"

#include "processor/Parameters.h"
#include "processor/Sound.h"
#include "processor/StoredNumber.h"
#include "processor/XmlSafety.h"

#include <cmath>
#include <cstring>

namespace velmor
{
namespace
{
const juce::Identifier sessionType { "VelmorSession" };
const juce::Identifier parameterStateType { "VelmorState" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier presetType { "Preset" };
const juce::Identifier abType { "AB" };
const juce::Identifier uiType { "UI" };
const juce::Identifier keyType { "Key" };
const juce::Identifier versionProperty { "version" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier scaleProperty { "scale" };
const juce::Identifier pageProperty { "page" };
const juce::Identifier panelProperty { "panel" };
const juce::Identifier autoStartProperty { "autoStart" };
const juce::Identifier autoRangeProperty { "autoRange" };
const juce::Identifier heldProperty { "held" };

constexpr std::uint32_t chunkMagic = 0x21324356; // "VC2!" read as a little-endian word
constexpr int chunkHeaderBytes = 8;

constexpr double minWindowScale = 0.6;
constexpr double maxWindowScale = 2.0;

[[nodiscard]] juce::String parameterIdOf (const juce::ValueTree& param)
{
    return param[idProperty].toString();
}

// Leaves only "PARAM" children with an id that can name a property; a value that is no finite
// number is replaced by the parameter's current one, so that it is skipped rather than reset.
void dropUnusableEntries (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (! child.hasType (paramType) || ! juce::Identifier::isValidIdentifier (parameterIdOf (child)))
        {
            state.removeChild (i, nullptr);
            continue;
        }

        if (! child.hasProperty (valueProperty) || readStoredNumber (child[valueProperty]).has_value())
            continue;

        if (auto* parameter = parameters.getParameter (parameterIdOf (child)))
            child.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (parameter->getValue())), nullptr);
        else
            state.removeChild (i, nullptr);
    }
}

// Brings the values of a parameter tree stored by versions 1 to 3 up to date through the
// sound migration: values the migration changes are rewritten, ids it removes are dropped and
// ids it adds are appended.
void migrateParameterState (juce::ValueTree& state, int version)
{
    juce::ValueTree sound (soundType);

    for (const auto& child : state)
        if (child.hasProperty (valueProperty))
            sound.setProperty (parameterIdOf (child), child[valueProperty], nullptr);

    migrateSound (sound, version);

    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);
        const juce::Identifier id (parameterIdOf (child));

        if (sound.hasProperty (id))
            child.setProperty (valueProperty, sound[id], nullptr);
        else
            state.removeChild (i, nullptr);
    }

    for (int i = 0; i < sound.getNumProperties(); ++i)
    {
        const auto name = sound.getPropertyName (i).toString();

        if (! state.getChildWithProperty (idProperty, name).isValid())
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, name, nullptr);
            param.setProperty (valueProperty, sound[juce::Identifier (name)], nullptr);
            state.appendChild (param, nullptr);
        }
    }
}

// Drops ids that name no parameter and all but the last entry of an id (the one the
// framework would take), and clamps values to their parameter's range in double precision,
// so that no huge number becomes an infinity on its way to the parameter.
void keepKnownParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray seen;

    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);
        const auto id = parameterIdOf (child);
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || seen.contains (id))
        {
            state.removeChild (i, nullptr);
            continue;
        }

        seen.add (id);

        if (const auto value = readStoredNumber (child[valueProperty]))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto lo = static_cast<double> (range.start);
            const auto hi = static_cast<double> (range.end);

            if (*value < lo || *value > hi)
                child.setProperty (valueProperty, juce::jlimit (lo, hi, *value), nullptr);
        }
    }
}

[[nodiscard]] juce::ValueTree restoreParameterState (const juce::ValueTree& stored, int version,
                                                     const juce::AudioProcessorValueTreeState& parameters)
{
    auto state = stored.createCopy();
    dropUnusableEntries (state, parameters);

    if (version < SessionState::currentVersion)
        migrateParameterState (state, version);

    // A restored instance always listens to its output.
    for (auto child : state)
        if (parameterIdOf (child) == ids::listen)
            child.setProperty (valueProperty, 0.0, nullptr);

    keepKnownParameters (state, parameters);
    return state;
}

// Sounds stored beside the parameters: numbers only, and migrated from older versions.
void restoreSound (juce::ValueTree sound, int version)
{
    if (! sound.isValid())
        return;

    removeNonFiniteValues (sound);
    migrateSound (sound, version);
}

void readUi (const juce::ValueTree& ui, SessionState& state)
{
    if (! ui.isValid())
        return;

    // A scale that is no finite number keeps the instance's own.
    if (! ui.hasProperty (scaleProperty))
        state.windowScale = 1.0f;
    else if (const auto scale = readStoredNumber (ui[scaleProperty]))
        state.windowScale = static_cast<float> (juce::jlimit (minWindowScale, maxWindowScale, *scale));

    if (ui.hasProperty (pageProperty))
    {
        if (const auto page = readStoredNumber (ui[pageProperty]))
            state.page = clampToInt (*page, -1, 4);
    }
    else
    {
        // Older states numbered six panels; panels 4 and 5 are pages 3 and 4 now.
        const auto panel = ui.hasProperty (panelProperty) ? readStoredNumber (ui[panelProperty])
                                                          : std::optional<double> (-1.0);
        if (panel.has_value())
        {
            const int p = clampToInt (*panel, -1, 5);
            state.page = p == 5 ? 4 : (p == 4 ? 3 : p);
        }
    }
}

[[nodiscard]] std::optional<KeyLevels> readKey (const juce::ValueTree& key)
{
    if (! key.hasProperty (autoStartProperty) || ! key.hasProperty (autoRangeProperty))
        return {};

    const auto start = readStoredNumber (key[autoStartProperty]);
    const auto range = readStoredNumber (key[autoRangeProperty]);

    if (! start || ! range)
        return {};

    KeyLevels levels { static_cast<float> (*start), static_cast<float> (*range), -1.0f };

    // Checked after narrowing: a finite double can still overflow a float.
    if (! std::isfinite (levels.start) || ! std::isfinite (levels.range) || ! (levels.range > 0.0f))
        return {};

    if (key.hasProperty (heldProperty))
        if (const auto held = readStoredNumber (key[heldProperty]))
            levels.held = static_cast<float> (juce::jlimit (0.0, 1.0, *held));

    return levels;
}
} // namespace

juce::ValueTree copyParameterState (juce::AudioProcessorValueTreeState& parameters)
{
    auto state = parameters.copyState();

    // The framework writes a parameter's value into the tree only once the parameter changes.
    // A restored state that omitted parameters leaves their children without a value, and one
    // that held a value the parameter cannot take exactly (between its steps) leaves that text,
    // while the parameter holds its nearest value: either way the value in force is written
    // here, so that a restored state saves the same bytes whatever the instance held before.
    for (auto* p : parameters.processor.getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        auto child = state.getChildWithProperty (idProperty, parameter->paramID);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idProperty, parameter->paramID, nullptr);
            state.appendChild (child, nullptr);
        }

        const auto* raw = parameters.getRawParameterValue (parameter->paramID);
        const float inForce = raw != nullptr ? raw->load() : parameter->convertFrom0to1 (parameter->getValue());
        const auto stored = readStoredNumber (child[valueProperty]);

        if (! stored.has_value() || static_cast<float> (*stored) != inForce)
            child.setProperty (valueProperty, static_cast<double> (inForce), nullptr);
    }

    return state;
}

void removeNonFiniteValues (juce::ValueTree& sound)
{
    for (int i = sound.getNumProperties(); --i >= 0;)
    {
        const auto name = sound.getPropertyName (i);

        if (! readStoredNumber (sound[name]).has_value())
            sound.removeProperty (name, nullptr);
    }
}

std::uint64_t packKeyLevels (float start, float range) noexcept
{
    std::uint32_t startBits = 0;
    std::uint32_t rangeBits = 0;
    std::memcpy (&startBits, &start, sizeof (startBits));
    std::memcpy (&rangeBits, &range, sizeof (rangeBits));
    return (static_cast<std::uint64_t> (startBits) << 32) | rangeBits;
}

void unpackKeyLevels (std::uint64_t word, float& start, float& range) noexcept
{
    const auto startBits = static_cast<std::uint32_t> (word >> 32);
    const auto rangeBits = static_cast<std::uint32_t> (word & 0xffffffffu);
    std::memcpy (&start, &startBits, sizeof (start));
    std::memcpy (&range, &rangeBits, sizeof (range));
}

juce::ValueTree SessionState::toTree() const
{
    juce::ValueTree root (sessionType);
    root.setProperty (versionProperty, currentVersion, nullptr);

    // Copies: a tree has one parent, and these parts may be written more than once.
    for (const auto* part : { &parameters, &preset, &ab })
        if (part->isValid())
            root.appendChild (part->createCopy(), nullptr);

    if (windowScale.has_value() && page.has_value())
    {
        juce::ValueTree ui (uiType);
        ui.setProperty (scaleProperty, static_cast<double> (*windowScale), nullptr);
        ui.setProperty (pageProperty, *page, nullptr);
        root.appendChild (ui, nullptr);
    }

    if (key.has_value())
    {
        juce::ValueTree levels (keyType);
        levels.setProperty (autoStartProperty, static_cast<double> (key->start), nullptr);
        levels.setProperty (autoRangeProperty, static_cast<double> (key->range), nullptr);

        if (key->held >= 0.0f)
            levels.setProperty (heldProperty, static_cast<double> (key->held), nullptr);

        root.appendChild (levels, nullptr);
    }

    return root;
}

void SessionState::writeChunk (juce::MemoryBlock& destination) const
{
    if (const auto xml = toTree().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::optional<SessionState> SessionState::readChunk (const void* data, int size,
                                                     const juce::AudioProcessorValueTreeState& parameters)
{
    if (data == nullptr || size <= chunkHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return {};

    // The length counts the text without its terminating zero; it must lie inside the data.
    const std::size_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto available = static_cast<std::size_t> (size - chunkHeaderBytes);

    if (length == 0 || length > available || length > maxStoredXmlBytes)
        return {};

    const auto xml = parseUntrustedXml (bytes + chunkHeaderBytes, length);

    if (xml == nullptr)
        return {};

    return fromTree (juce::ValueTree::fromXml (*xml), parameters);
}

std::optional<SessionState> SessionState::fromTree (const juce::ValueTree& root,
                                                    const juce::AudioProcessorValueTreeState& parameters)
{
    SessionState state;
    juce::ValueTree storedParameters;

    if (root.hasType (sessionType))
    {
        state.version = readStoredInt (root[versionProperty], 1, 1, currentVersion);
        storedParameters = root.getChildWithName (parameterStateType);
    }
    else if (root.hasType (parameterStateType))
    {
        state.version = 1; // the parameter tree itself was the whole state
        storedParameters = root;
    }
    else
    {
        return {}; // not a state of this effect
    }

    if (storedParameters.isValid())
        state.parameters = restoreParameterState (storedParameters, state.version, parameters);

    state.preset = root.getChildWithName (presetType).createCopy();
    state.ab = root.getChildWithName (abType).createCopy();

    restoreSound (state.preset.getChildWithName (soundType), state.version);

    for (const auto& slot : state.ab)
        restoreSound (slot.getChildWithName (soundType), state.version);

    readUi (root.getChildWithName (uiType), state);
    const auto key = root.getChildWithName (keyType);
    state.hasKey = key.isValid();
    state.key = readKey (key);
    return state;
}
} // namespace velmor
