// The processor's preset service (see PresetManager.h).
#include "processor/PresetManager.h"

#include "processor/FactoryPresets.h"
#include "processor/Sound.h"
#include "processor/StartFile.h"
#include "processor/XmlSafety.h"

#include <algorithm>
#include <cmath>

namespace velmor
{
namespace
{
// Moves sounds between the live parameters, the factory table, preset files, the start sound and
// the processor state. A sound is a value tree with one property per preset parameter, holding
// real units rather than 0 to 1. Loading builds or reads such a tree, passes it through
// applySound, then records the name and a fresh captureSound result. That pair, currentName and
// loadedSound, is the shared state: isModified compares the live parameters with the sound, and
// stepPreset finds its place in the list by the name.
constexpr auto presetTag = "VelmorPreset";
constexpr auto presetExtension = ".velmor";

// Leaves room for the extension and the temporary file's additions within the 255-byte
// file-name limit of common file systems, whatever the characters.
constexpr int maxPresetNameBytes = 200;

// Covers 0x00 to 0x1f, and 0x7f to 0x9f with the delete character included; 0xa0 and above pass.
[[nodiscard]] bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The comparison ignores case, so "Pad.VELMOR" counts too. Listing and deleting share this test
// and therefore agree on which files are presets.
[[nodiscard]] bool isPresetFileName (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (presetExtension);
}

// The parameter's default in real units, as a captured sound would hold it.
[[nodiscard]] float defaultRealValue (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // getDefaultValue is normalised, so it is clamped to 0..1 and converted through the range,
    // then snapped the way captureSound snaps.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue())));
}
} // namespace

// A preset name made safe as a file name inside the presets folder: without separators,
// the characters the framework deems illegal, control characters and leading dots (no "..",
// no hidden files), trimmed and cut to the length limits. Empty when nothing is left.
juce::String legalPresetName (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name.trim());
    juce::String result;

    for (auto p = legal.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! isControlCharacter (c))
            result += c;
    }

    // Repeats until a pass changes nothing, because removing dots can expose spaces and the
    // reverse: " . .a" becomes " .a" after one pass and "a" after the next.
    for (juce::String previous; previous != result;)
    {
        previous = result;
        result = result.trim().trimCharactersAtStart (".");
    }

    result = result.substring (0, maxPresetNameLength);

    // The character limit alone does not bound the bytes. Eighty characters of four bytes take 320
    // bytes and are cut to fifty, which is 200. Dropping whole characters never splits a UTF-8
    // sequence.
    while (result.getNumBytesAsUTF8() > static_cast<std::size_t> (maxPresetNameBytes))
        result = result.dropLastCharacters (1);

    // The cuts above can leave a space at the end; the start is already trimmed.
    return result.trimEnd();
}

juce::File getPresetsFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Callers test for the empty path before they use the folder.
    if (base.getFullPathName().isEmpty())
        return {};

    return base.getChildFile ("Velmor").getChildFile ("Presets");
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (parameterTree)
{
    // Gives isModified a reference before any preset has been loaded.
    loadedSound = captureSound();
}

juce::Array<juce::RangedAudioParameter*> PresetManager::presetParameters() const
{
    juce::Array<juce::RangedAudioParameter*> result;

    // Parameters that are not ranged have no real-unit range to convert with, so the cast leaves
    // them out.
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (isPresetParameter (ranged->getParameterID()))
                result.add (ranged);

    return result;
}

juce::ValueTree PresetManager::captureSound() const
{
    juce::ValueTree sound (soundType);

    for (auto* parameter : presetParameters())
    {
        const auto& range = parameter->getNormalisableRange();
        // Snapped so that captured values are ones the parameter can legally take, comparable with
        // what applySound sets.
        const float real = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
        sound.setProperty (parameter->getParameterID(), static_cast<double> (real), nullptr);
    }

    return sound;
}

void PresetManager::applySound (const juce::ValueTree& sound, bool asGesture)
{
    for (auto* parameter : presetParameters())
    {
        const auto& range = parameter->getNormalisableRange();
        // Stays in force when the sound lacks the parameter or holds a non-finite number, so
        // nothing of the previous sound lingers.
        float real = defaultRealValue (*parameter);

        // Clamped in double precision first, so that a huge stored number cannot become an
        // infinity when narrowed.
        if (const auto* stored = sound.getPropertyPointer (parameter->getParameterID()))
            if (const auto value = static_cast<double> (*stored); std::isfinite (value))
                real = static_cast<float> (juce::jlimit (static_cast<double> (range.start),
                                                         static_cast<double> (range.end), value));

        const float target = range.convertTo0to1 (range.snapToLegalValue (real));

        // Compared on the normalised scale. A parameter already in place causes no host
        // notification and no empty gesture.
        if (std::abs (target - parameter->getValue()) < 1.0e-6f)
            continue;

        if (asGesture)
            parameter->beginChangeGesture();

        parameter->setValueNotifyingHost (target);

        if (asGesture)
            parameter->endChangeGesture();
    }
}

void PresetManager::stripUnknownParameters (juce::ValueTree& sound) const
{
    // Runs backwards because a removal shifts the indices of the properties after it.
    for (int i = sound.getNumProperties(); --i >= 0;)
    {
        const auto name = sound.getPropertyName (i);

        if (parameters.getParameter (name.toString()) == nullptr)
            sound.removeProperty (name, nullptr);
    }
}

bool PresetManager::isModified() const
{
    if (! loadedSound.isValid())
        return false;

    const auto current = captureSound();

    for (int i = 0; i < current.getNumProperties(); ++i)
    {
        const auto name = current.getPropertyName (i);
        const auto a = static_cast<float> (current.getProperty (name));
        // A parameter the loaded sound does not hold is compared with itself, so it never counts
        // as a change. This can happen after readFromState takes in a sound that lacks it.
        const auto b = loadedSound.hasProperty (name) ? static_cast<float> (loadedSound.getProperty (name)) : a;

        // Relative for large values, absolute for small ones: a loaded 2000 tolerates a difference
        // of 2, a loaded 0.1 tolerates 0.001.
        if (std::abs (a - b) > std::max (std::abs (b), 1.0f) * 0.001f)
            return true;
    }

    return false;
}

// Leaves currentName as it is; only the reference for isModified moves.
void PresetManager::markUnmodified()
{
    loadedSound = captureSound();
}

juce::Array<PresetInfo> PresetManager::listPresets() const
{
    juce::Array<PresetInfo> list;
    const auto& factory = getFactoryPresets();

    for (int i = 0; i < static_cast<int> (factory.size()); ++i)
    {
        const auto& entry = factory[static_cast<std::size_t> (i)];
        // The index i is what loadFactoryPreset later takes, so it must stay the position in the
        // factory table.
        list.add ({ entry.name, entry.category, entry.description, true, i, {} });
    }

    const auto folder = getPresetsFolder();

    // A missing folder is normal before the first save: the list then holds the factory entries
    // alone, and the folder is not created here.
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return list;

    // Hidden files (the temporary files of an interrupted save among them) are never presets.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
    files.removeIf ([] (const juce::File& f) { return ! isPresetFileName (f); });

    // Case-sensitive file systems can hold names that differ only in case; the exact
    // comparison keeps their order fixed.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               {
                   const auto byCase = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
                   return byCase != 0 ? byCase < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
               });

    for (const auto& file : files)
        list.add ({ file.getFileNameWithoutExtension(), "User", {}, false, -1, file });

    return list;
}

bool PresetManager::stepPreset (int step)
{
    const auto list = listPresets();
    const int n = list.size();

    if (n == 0)
        return false;

    int current = -1;

    for (int i = 0; i < n && current < 0; ++i)
        if (list.getReference (i).name == currentName)
            current = i;

    // The name may match nothing, for instance once its file has been deleted. The first entry is
    // then loaded, whatever the direction.
    if (current < 0)
        return loadPreset (list.getReference (0));

    // A file that cannot be loaded is passed over, or stepping could never get past it.
    for (int attempt = 1; attempt < n; ++attempt)
    {
        // The added n keeps the index non-negative, as % keeps the sign in C++. With n = 5,
        // current = 0 and step = -1, the first attempt gives (-1 + 5) % 5 = 4 and the second gives
        // 3.
        const int target = ((current + step * attempt) % n + n) % n;

        // Steps other than one can come round early: with n = 4 and step = 2, the second attempt
        // is back at the current entry.
        if (target == current)
            break;

        if (loadPreset (list.getReference (target)))
            return true;
    }

    return false;
}

bool PresetManager::loadPreset (const PresetInfo& preset)
{
    return preset.isFactory ? loadFactoryPreset (preset.factoryIndex) : loadPresetFile (preset.file);
}

// A factory entry lists only its overrides; applySound fills in the defaults for all other preset
// parameters.
bool PresetManager::loadFactoryPreset (int index)
{
    const auto& factory = getFactoryPresets();

    if (index < 0 || index >= static_cast<int> (factory.size()))
        return false;

    const auto& entry = factory[static_cast<std::size_t> (index)];
    juce::ValueTree sound (soundType);

    for (const auto& o : entry.overrides)
        sound.setProperty (o.id, static_cast<double> (o.value), nullptr);

    applySound (sound, true);
    currentName = entry.name;
    // Captured afresh because the tree built above holds just the overrides, and isModified would
    // miss changes to every parameter absent from it.
    loadedSound = captureSound();
    return true;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    const auto root = readUntrustedXmlFile (file);

    // Checked before anything is applied, so a rejected file leaves parameters, name and loaded
    // sound untouched.
    if (root == nullptr || ! root->hasTagName (presetTag))
        return false;

    auto sound = readSoundParams (*root);
    // Must come before applySound, which looks values up by the current parameter ids and ranges.
    migrateSound (sound, readSoundVersion (*root, 1));

    applySound (sound, true);
    // Taken from the file name, as listPresets does, and not from the "name" attribute, so
    // stepPreset still finds a file that was renamed.
    currentName = file.getFileNameWithoutExtension();
    loadedSound = captureSound();
    return true;
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto legalName = legalPresetName (name);
    const auto folder = getPresetsFolder();

    // createDirectory also succeeds when the folder already exists.
    if (legalName.isEmpty() || folder.getFullPathName().isEmpty() || ! folder.createDirectory().wasOk())
        return false;

    // Joined by hand: the framework would read a child name that starts with "~" as a path
    // in some user's home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + legalName + presetExtension);

    // A last check that the joined path still lies directly in the presets folder.
    if (file.getParentDirectory() != folder)
        return false;

    // Captured once, so the file and loadedSound hold the same values.
    const auto sound = captureSound();
    juce::XmlElement root (presetTag);
    root.setAttribute ("name", legalName);
    root.setAttribute ("version", juce::String (currentSoundVersion));
    writeSoundParams (root, sound);

    // Name and loaded sound change only after a successful write, so a failed save still shows the
    // previous preset.
    if (! writeXmlFileAtomically (root, file))
        return false;

    currentName = legalName;
    loadedSound = sound;
    return true;
}

bool PresetManager::deletePresetFile (const juce::File& file)
{
    // Only user presets: a file of the list, never anything outside the presets folder.
    const auto folder = getPresetsFolder();

    if (file.getFullPathName().isEmpty() || file.isDirectory() || folder.getFullPathName().isEmpty()
        || file.getParentDirectory() != folder || ! isPresetFileName (file))
        return false;

    // JUCE also reports success when the file no longer exists.
    return file.deleteFile();
}

bool PresetManager::saveAsStartSound()
{
    return saveStartSound (currentName, captureSound());
}

void PresetManager::restoreStartSound()
{
    juce::String name;
    auto sound = loadStartSound (&name);

    // Without a stored start sound, the name and sound set at construction remain.
    if (! sound.isValid())
        return;

    stripUnknownParameters (sound);
    // No gestures: this is start-up, not an edit by the user.
    applySound (sound, false);
    currentName = name.isEmpty() ? juce::String (defaultPresetName) : name;
    loadedSound = captureSound();
}

juce::ValueTree PresetManager::writeToState() const
{
    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", currentName, nullptr);

    // A value tree can have only one parent, so a copy is attached and loadedSound stays
    // independent of the written state.
    if (loadedSound.isValid())
        preset.appendChild (loadedSound.createCopy(), nullptr);

    return preset;
}

void PresetManager::readFromState (const juce::ValueTree& preset)
{
    if (! preset.isValid())
        return;

    currentName = preset.getProperty ("name", defaultPresetName).toString();

    const auto stored = preset.getChildWithName (soundType);
    // Without a stored sound, the parameters as they are now become the reference, so they need to
    // be restored before this call. The copy also keeps the stripping below from altering the
    // caller's tree.
    loadedSound = stored.isValid() ? stored.createCopy() : captureSound();
    stripUnknownParameters (loadedSound);
}
} // namespace velmor
