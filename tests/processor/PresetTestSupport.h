// Shared set-up of the preset, sound and start-file tests: the real parameter tree on a bare
// processor, a HOME of its own for every test (so the documents and application-data
// folders, and with them the preset folder and the start file, resolve inside a temporary
// folder and no test ever touches a real user's files, however the program is started), and
// small helpers to set and read parameters in real units.
#pragma once

#include "processor/PresetManager.h"
#include "tests/processor/ParameterTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace velmor::testing
{
/** The 29 preset parameters in parameter order. */
inline const juce::StringArray presetParameterIds {
    "depth",    "target",   "mix",      "autosens", "threshold", "span",     "softness", "bias",
    "attack",   "hold",     "release",  "smooth",   "lookahead", "autotime", "focuslo",  "focushi",
    "edgelo",   "edgehi",   "smoothlo", "smoothhi", "spread",    "tilt",     "tonal",    "sibilance",
    "tails",    "stereo",   "mid",      "side",     "output"
};

/** The parameters that belong to the instance, never to a sound. */
inline const juce::StringArray instanceParameterIds { "listen", "bypass", "link", "linkrole" };

/** Defaults of the preset parameters in real units, in parameter order. */
inline const float presetParameterDefaults[] = {
    9.0f,  80.0f, 100.0f, 1.0f, -50.0f, 24.0f, 60.0f, 100.0f,
    8.0f,  0.0f,  160.0f, 50.0f, 0.0f,  1.0f,  200.0f, 5000.0f,
    3.0f,  2.0f,  25.0f,  25.0f, 0.25f, 0.0f,  0.0f,  50.0f,
    0.0f,  0.0f,  100.0f, 100.0f, 0.0f
};

/** Points HOME at a new temporary folder for the object's life and restores it after. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;

        // A name no other test process can pick at the same moment (ctest runs them side by
        // side, and a "first free name" search races between processes).
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmor-presets-home-" + juce::Uuid().toString());
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File folder;

private:
    std::optional<std::string> previous;
};

/** A processor and its preset manager inside a temporary HOME. */
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Guard: every path these tests write must lie inside the temporary HOME.
        ASSERT_TRUE (getPresetsFolder().isAChildOf (home.folder));
    }

    /** Sets a parameter to a value in real units, as the host would. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = tree.state.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** A parameter's value in real units. */
    [[nodiscard]] float get (const juce::String& id) const
    {
        auto* parameter = tree.state.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
    }

    /** Sets every preset parameter away from its default (40 % of the normalised range). */
    void moveAllPresetParameters()
    {
        for (const auto& id : presetParameterIds)
            tree.state.getParameter (id)->setValueNotifyingHost (0.4f);
    }

    /** Sets the four instance parameters away from their defaults. */
    void moveInstanceParameters()
    {
        set ("listen", 2.0f);
        set ("bypass", 1.0f);
        set ("link", 3.0f);
        set ("linkrole", 1.0f);
    }

    void expectInstanceParametersMoved()
    {
        EXPECT_EQ (get ("listen"), 2.0f);
        EXPECT_EQ (get ("bypass"), 1.0f);
        EXPECT_EQ (get ("link"), 3.0f);
        EXPECT_EQ (get ("linkrole"), 1.0f);
    }

    /** Writes a file in the presets folder (created as needed). */
    juce::File writePresetFile (const juce::String& fileName, const juce::String& text)
    {
        const auto folder = getPresetsFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.replaceWithText (text, false, false, "\r\n");
        return file;
    }

    ScopedTemporaryHome home;
    ParameterTree tree;
    PresetManager presets { tree.state };
};
} // namespace velmor::testing
