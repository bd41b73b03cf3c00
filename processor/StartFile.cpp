// The start file (see StartFile.h).
#include "processor/StartFile.h"

#include "processor/Sound.h"
#include "processor/StoredNumber.h"
#include "processor/XmlSafety.h"

#include <cmath>

namespace velmor
{
namespace
{
// Keeps the window scale as an attribute of the root element and the start sound as a child
// element, so that either can change while the other survives. The save and clear functions lock,
// read the whole file, edit the parsed tree and write it back; the load functions lock and only
// read. The path, read and write functions take no lock themselves, and the mutex is not
// recursive, so code that already holds it must not call a save, clear or load function.
constexpr auto rootTag = "VelmorStart";
constexpr auto soundTag = "Sound";
constexpr auto windowScaleAttribute = "windowScale";
constexpr float minWindowScale = 0.6f;
constexpr float maxWindowScale = 2.0f;
// Scale changes smaller than this are not worth a write of a file all instances share.
constexpr double windowScaleTolerance = 0.005;

// A missing or refused file yields an empty root, so the next save replaces a damaged file instead
// of failing on it.
[[nodiscard]] std::unique_ptr<juce::XmlElement> readStartFileOrNew()
{
    if (auto root = readStartFile())
        return root;

    return std::make_unique<juce::XmlElement> (rootTag);
}
} // namespace

juce::File startFilePath()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base.getFullPathName().isEmpty())
        return {};

    return base.getChildFile ("Velmor").getChildFile ("Start.xml");
}

std::mutex& startFileMutex()
{
    // A function-local static is initialised on first use, even when several threads arrive at
    // once.
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<juce::XmlElement> readStartFile()
{
    auto root = readUntrustedXmlFile (startFilePath());

    if (root == nullptr || ! root->hasTagName (rootTag))
        return nullptr;

    return root;
}

bool writeStartFile (const juce::XmlElement& root)
{
    const auto file = startFilePath();

    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    return writeXmlFileAtomically (root, file);
}

bool saveWindowScale (float scale)
{
    if (! std::isfinite (scale))
        return false;

    const std::lock_guard<std::mutex> lock (startFileMutex());
    auto root = readStartFileOrNew();

    // A damaged stored scale (not a number) counts as none, so that it is replaced.
    const auto stored = readStoredNumber (*root, windowScaleAttribute).value_or (0.0);

    // With 1.0 stored, 1.004 leaves the file alone and 1.01 is written; no stored scale counts as
    // 0.0, so a first scale in range is saved.
    if (std::abs (stored - static_cast<double> (scale)) < windowScaleTolerance)
        return true;

    root->setAttribute (windowScaleAttribute, static_cast<double> (juce::jlimit (minWindowScale, maxWindowScale, scale)));
    return writeStartFile (*root);
}

float loadWindowScale()
{
    const std::lock_guard<std::mutex> lock (startFileMutex());
    const auto root = readStartFile();

    if (root == nullptr)
        return 0.0f;

    const auto scale = static_cast<float> (readStoredNumber (*root, windowScaleAttribute).value_or (0.0));
    // Out-of-range values are refused, not clamped: a stored 2.5 gives 0, which the processor's
    // constructor takes as no scale.
    return std::isfinite (scale) && scale >= minWindowScale && scale <= maxWindowScale ? scale : 0.0f;
}

bool saveStartSound (const juce::String& name, const juce::ValueTree& sound)
{
    const std::lock_guard<std::mutex> lock (startFileMutex());
    auto root = readStartFileOrNew();
    // Loading takes the first such child and new ones are appended, so a leftover would hide the
    // new sound.
    root->deleteAllChildElementsWithTagName (soundTag);

    auto* element = root->createNewChildElement (soundTag);
    element->setAttribute ("name", name);
    element->setAttribute ("version", juce::String (currentSoundVersion));
    writeSoundParams (*element, sound);

    return writeStartFile (*root);
}

bool clearStartSound()
{
    const std::lock_guard<std::mutex> lock (startFileMutex());
    auto root = readStartFile();

    if (root == nullptr)
        return true;

    root->deleteAllChildElementsWithTagName (soundTag);
    return writeStartFile (*root);
}

juce::ValueTree loadStartSound (juce::String* name)
{
    const std::lock_guard<std::mutex> lock (startFileMutex());
    const auto root = readStartFile();
    const auto* element = root != nullptr ? root->getChildByName (soundTag) : nullptr;

    if (element == nullptr)
        return {};

    auto sound = readSoundParams (*element);

    // Must come before migration, which adds properties and would make an empty sound look filled.
    if (sound.getNumProperties() == 0)
        return {};

    migrateSound (sound, readSoundVersion (*element, currentSoundVersion));

    if (name != nullptr)
        *name = element->getStringAttribute ("name", defaultPresetName).substring (0, maxPresetNameLength);

    return sound;
}
} // namespace velmor
