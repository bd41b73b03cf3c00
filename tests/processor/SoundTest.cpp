// Sounds: capture, apply, strip, the modified test and the migration of older versions.
#include "PresetTestSupport.h"

#include "processor/Sound.h"

#include <cmath>
#include <limits>

namespace velmor::testing
{
namespace
{
// Gives these tests a suite of their own on top of the preset fixture, whose presets, set and get
// they use.
class SoundTest : public PresetTest
{
};

// Counts what the host is told while a sound is applied.
struct HostListener final : juce::AudioProcessorListener
{
    // The callbacks run on the thread that changes the parameter, here the test's own, so plain
    // ints are enough.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int changes = 0, begins = 0, ends = 0;
};

// Keeps the order in which the tree stores its properties, so comparing two lists checks the order
// as well.
[[nodiscard]] juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}
} // namespace

// isPresetParameter works by exclusion: whatever is not exactly an instance id counts, even an id
// no parameter has, such as "bypass2". A true result therefore does not prove that the parameter
// exists.
TEST_F (SoundTest, exactlyTheFourInstanceParametersAreNotPresetParameters)
{
    for (const auto& id : instanceParameterIds)
        EXPECT_FALSE (isPresetParameter (id)) << id;

    for (const auto& id : presetParameterIds)
        EXPECT_TRUE (isPresetParameter (id)) << id;

    // Whole ids only: names that merely contain or extend them are preset parameters.
    for (const auto* id : { "links", "lin", "bypass2", "Listen", "" })
        EXPECT_TRUE (isPresetParameter (id)) << id;
}

TEST_F (SoundTest, aCapturedSoundHoldsTheTwentyNinePresetParametersInOrderWithTheirRealValues)
{
    const auto sound = presets.captureSound();

    EXPECT_EQ (sound.getType(), juce::Identifier ("Sound"));
    // One comparison covers the number, the names and the order of the properties.
    EXPECT_EQ (propertyNames (sound), presetParameterIds);

    for (int i = 0; i < presetParameterIds.size(); ++i)
        EXPECT_FLOAT_EQ (static_cast<float> (sound[juce::Identifier (presetParameterIds[i])]), presetParameterDefaults[i])
            << presetParameterIds[i];

    set ("release", 1234.5f);
    set ("stereo", 2.0f);
    const auto moved = presets.captureSound();
    // The captured value must be the exact float in real units, 1234.5 and not a normalised
    // position, so it is compared as a double without tolerance.
    EXPECT_DOUBLE_EQ (static_cast<double> (moved["release"]), static_cast<double> (1234.5f));
    EXPECT_DOUBLE_EQ (static_cast<double> (moved["stereo"]), 2.0);
}

TEST_F (SoundTest, applyingASoundClampsToTheRangeAndFallsBackToDefaultsForMissingOrNonFiniteValues)
{
    // Needed so that a return to the default is visible; otherwise a parameter the sound fails to
    // reset would pass unnoticed.
    moveAllPresetParameters();

    juce::ValueTree sound ("Sound");
    sound.setProperty ("depth", 20.0, nullptr);                                      // in range
    sound.setProperty ("target", 500.0, nullptr);                                    // above: 100
    sound.setProperty ("threshold", -1.0e308, nullptr);                              // far below: -80
    sound.setProperty ("release", std::numeric_limits<double>::quiet_NaN(), nullptr); // default 160
    sound.setProperty ("attack", std::numeric_limits<double>::infinity(), nullptr);  // default 8
    sound.setProperty ("stereo", 1.6, nullptr);                                      // snapped: 2
    sound.setProperty ("mix", "42.5", nullptr);                                      // text, as read from XML
    sound.setProperty ("nonsense", 3.0, nullptr);                                    // ignored

    // Unlike the restoring of a session, which keeps the current value when a stored one is not
    // finite, applying a sound falls back to the default. The result thus depends on the sound
    // alone and not on what was set before.
    presets.applySound (sound, false);

    EXPECT_FLOAT_EQ (get ("depth"), 20.0f);
    EXPECT_FLOAT_EQ (get ("target"), 100.0f);
    EXPECT_FLOAT_EQ (get ("threshold"), -80.0f);
    EXPECT_FLOAT_EQ (get ("release"), 160.0f);
    EXPECT_FLOAT_EQ (get ("attack"), 8.0f);
    EXPECT_FLOAT_EQ (get ("stereo"), 2.0f);
    EXPECT_NEAR (get ("mix"), 42.5f, 1.0e-4f);

    // Everything the sound does not name is back at its default.
    for (int i = 0; i < presetParameterIds.size(); ++i)
    {
        if (sound.hasProperty (presetParameterIds[i]))
            continue;

        // The tolerance grows with the value, since converting to a normalised position and back
        // loses a few digits: 0.016 for a release of 160, but 0.0001 for a default of 1 or less.
        EXPECT_NEAR (get (presetParameterIds[i]), presetParameterDefaults[i],
                     1.0e-4f * std::max (1.0f, std::abs (presetParameterDefaults[i])))
            << presetParameterIds[i];
    }
}

TEST_F (SoundTest, applyingASoundNeverTouchesTheInstanceParameters)
{
    moveInstanceParameters();

    // The sound names the instance parameters on purpose, so they must be left out even when
    // values for them are present.
    juce::ValueTree sound ("Sound");
    for (const auto& id : instanceParameterIds)
        sound.setProperty (juce::Identifier (id), 0.0, nullptr);

    presets.applySound (sound, true);
    presets.applySound ({}, true); // no sound at all: every preset parameter to its default

    expectInstanceParametersMoved();
    // Proves that the sounds were applied at all, as the instance parameters would also stay put
    // if nothing had happened.
    EXPECT_FLOAT_EQ (get ("depth"), 9.0f);
}

TEST_F (SoundTest, aGestureBracketsEachChangeAndUnchangedParametersTellTheHostNothing)
{
    HostListener listener;
    tree.processor.addListener (&listener);

    // Starting from the captured sound means that only depth and tilt differ from the current
    // values, so exactly two changes may reach the host.
    juce::ValueTree sound = presets.captureSound();
    sound.setProperty ("depth", 18.0, nullptr);
    sound.setProperty ("tilt", 2.0, nullptr);

    presets.applySound (sound, true);
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (listener.begins, 2);
    EXPECT_EQ (listener.ends, 2);

    presets.applySound (sound, true); // nothing left to change
    EXPECT_EQ (listener.changes, 2);

    sound.setProperty ("depth", 6.0, nullptr);
    // Without gestures the change itself is still reported: the changes rise to 3 while the begins
    // stay at 2.
    presets.applySound (sound, false);
    EXPECT_EQ (listener.changes, 3);
    EXPECT_EQ (listener.begins, 2);

    // The listener is a local, so it must be removed before it goes out of scope and leaves the
    // processor with a dangling pointer.
    tree.processor.removeListener (&listener);
}

TEST_F (SoundTest, strippingRemovesUnknownIdsAndKeepsEveryParameterOfTheProcessor)
{
    juce::ValueTree sound ("Sound");
    sound.setProperty ("margin", 3.0, nullptr);
    sound.setProperty ("depth", 6.0, nullptr);
    sound.setProperty ("link", 2.0, nullptr);
    sound.setProperty ("method", 1.0, nullptr);
    sound.setProperty ("bypass", 1.0, nullptr);
    sound.setProperty ("Depth", 1.0, nullptr);

    presets.stripUnknownParameters (sound);

    // Link and bypass stay although they are no preset parameters, because stripping asks only
    // whether the processor has the id. "Depth" goes, since ids are case-sensitive. The tree is
    // edited in place and keeps its order.
    EXPECT_EQ (propertyNames (sound), juce::StringArray ({ "depth", "link", "bypass" }));
}

// The tolerance is 0.001 times the larger of 1 and the loaded value's size. For mix at 100 it is
// 0.1, so 99.9 still counts as unchanged and 99.8 does not; for tilt at 0 the lower bound of 1
// gives 0.001, which 0.01 exceeds. Instance parameters never count.
TEST_F (SoundTest, aSoundIsModifiedOnlyBeyondAThousandthOfTheLargerOfOneAndTheLoadedValue)
{
    struct Case
    {
        const char* id;
        float value;
        bool modified;
    };

    // Loaded at the defaults: focuslo 200 (tolerance 0.2), tilt 0 (tolerance 0.001), mix 100.
    const Case cases[] = {
        { "focuslo", 200.15f, false }, { "focuslo", 199.85f, false }, { "focuslo", 200.3f, true },
        { "tilt", 0.01f, true },       { "mix", 99.9f, false },       { "mix", 99.8f, true },
        { "bypass", 1.0f, false },     { "listen", 2.0f, false },     { "link", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        // Every case starts from the defaults. Applying a sound leaves instance parameters alone,
        // so the three used in the table are reset by hand before the state is marked as
        // unmodified.
        presets.applySound ({}, false);
        set ("bypass", 0.0f);
        set ("listen", 0.0f);
        set ("link", 0.0f);
        presets.markUnmodified();
        ASSERT_FALSE (presets.isModified());

        set (c.id, c.value);
        EXPECT_EQ (presets.isModified(), c.modified) << c.id << " " << c.value;
    }
}

TEST_F (SoundTest, aLoadedSoundWithoutSomeIdsOrWithoutAnyCountsThoseAsUnchanged)
{
    presets.loadedSound = juce::ValueTree ("Sound");
    presets.loadedSound.setProperty ("depth", 9.0, nullptr);
    // Moves release far from its default of 160, but the loaded sound has no release to compare it
    // with.
    set ("release", 900.0f);
    EXPECT_FALSE (presets.isModified());

    set ("depth", 12.0f);
    EXPECT_TRUE (presets.isModified());

    // With no loaded sound there is nothing to differ from, even though depth and release are both
    // moved at this point.
    presets.loadedSound = {};
    EXPECT_FALSE (presets.isModified());
}

TEST_F (SoundTest, olderSoundsAreMigratedVersionByVersion)
{
    struct Case
    {
        int version;
        std::vector<std::pair<const char*, double>> stored;
        // The complete result: an id that is stored but not listed here, like method in versions 1
        // and 2, must be gone after the migration.
        std::vector<std::pair<const char*, double>> expected;
    };

    const Case cases[] = {
        // Version 1: "margin" goes, automatic sensitivity and timing are off, the missing
        // parameters take the values of that version's behaviour; stored ones stay.
        { 1,
          { { "margin", 3.0 }, { "autosens", 1.0 }, { "method", 2.0 }, { "autotime", 1.0 }, { "depth", 6.0 } },
          { { "autosens", 0.0 }, { "autotime", 0.0 }, { "depth", 6.0 }, { "bias", 0.0 }, { "sibilance", 0.0 } } },
        // Versions 2 and 3 keep "margin" (stripping removes it later) and automatic sensitivity.
        { 2,
          { { "margin", 3.0 }, { "autosens", 1.0 }, { "method", 1.0 }, { "autotime", 1.0 }, { "bias", 50.0 } },
          { { "margin", 3.0 }, { "autosens", 1.0 }, { "autotime", 0.0 }, { "bias", 50.0 }, { "depth", 12.0 },
            { "sibilance", 0.0 } } },
        { 3,
          { { "autosens", 1.0 }, { "autotime", 1.0 }, { "sibilance", 40.0 }, { "depth", 3.0 } },
          { { "autosens", 1.0 }, { "autotime", 0.0 }, { "sibilance", 40.0 }, { "depth", 3.0 }, { "bias", 0.0 } } },
        // Version 4 (and anything newer) is left alone.
        { 4,
          { { "autotime", 1.0 }, { "method", 1.0 } },
          { { "autotime", 1.0 }, { "method", 1.0 } } },
        { 7, { { "autotime", 1.0 } }, { { "autotime", 1.0 } } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree sound ("Sound");
        for (const auto& [id, value] : c.stored)
            sound.setProperty (id, value, nullptr);

        // Edits the tree in place; nothing is returned.
        migrateSound (sound, c.version);

        juce::StringArray expectedNames;
        for (const auto& [id, value] : c.expected)
        {
            expectedNames.add (id);
            // A missing property also reads as 0, so an expected 0 such as bias is proved only
            // together with the comparison of names below.
            EXPECT_EQ (static_cast<double> (sound[id]), value) << "version " << c.version << " " << id;
        }

        auto names = propertyNames (sound);
        // Sorted because parameters filled in by the migration need not stand where the table
        // lists them; only the set of names matters.
        names.sort (false);
        expectedNames.sort (false);
        EXPECT_EQ (names, expectedNames) << "version " << c.version;
    }

    // An invalid tree must be accepted and stay invalid, not turn into a sound made of filled-in
    // values.
    juce::ValueTree none;
    migrateSound (none, 1);
    EXPECT_FALSE (none.isValid());
}
} // namespace velmor::testing
