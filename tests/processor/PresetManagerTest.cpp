// User presets: save and load, legal names, the list, stepping, deleting and the stored
// "Preset" state.
#include "PresetTestSupport.h"

#include "processor/FactoryPresets.h"

namespace velmor::testing
{
namespace
{
// Drives a PresetManager against a real parameter tree and real files, with a fresh fixture and
// temporary HOME for each test. Sounds travel from the parameters into a file or state tree and
// back, and the tests compare what returns with what was set. Two things decide most results:
// currentName, which stepping uses to find its place in the list, and loadedSound, which
// isModified() compares with the parameters. Tests therefore move parameters between a save and a
// load, so that a load that did nothing would fail. Preset files come either from savePreset or,
// for odd and older contents, from text written straight into the folder.
class PresetManagerTest : public PresetTest
{
protected:
    [[nodiscard]] juce::StringArray listedNames() const
    {
        juce::StringArray names;
        for (const auto& info : presets.listPresets())
            names.add (info.name);
        return names;
    }

    // Filters listPresets() and keeps its order, so a comparison checks the sorting as well as the
    // contents. It sees only what the manager lists: hidden files or wrong extensions in the
    // folder do not show up here.
    [[nodiscard]] juce::StringArray userNames() const
    {
        juce::StringArray names;
        for (const auto& info : presets.listPresets())
            if (! info.isFactory)
                names.add (info.name);
        return names;
    }

    // Joined by hand, as names starting with "~" must be.
    [[nodiscard]] static juce::File presetFile (const juce::String& fileName)
    {
        // getChildFile takes a path that begins with "~" as absolute, so "~.velmor" would resolve
        // outside the presets folder. Putting the full folder path in front keeps the "~" an
        // ordinary character.
        return juce::File (getPresetsFolder().getFullPathName() + "/" + fileName);
    }
};

// With neither a version nor any Param, every value after loading must come from the loader's own
// rules and not from the file.
constexpr auto versionlessEmptyPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmorPreset name=\"Old\"/>\n";
} // namespace

TEST_F (PresetManagerTest, presetsLiveInVelmorPresetsUnderTheDocumentsFolder)
{
    EXPECT_EQ (getPresetsFolder(), home.folder.getChildFile ("Documents/Velmor/Presets"));

    // A documents folder named by the user's XDG settings takes its place.
    const auto documents = home.folder.getChildFile ("Papers");
    documents.createDirectory();
    // replaceWithText does not create missing parent folders, so .config has to exist before the
    // settings file is written.
    home.folder.getChildFile (".config").createDirectory();
    home.folder.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // The answer differs from the first call within the same process, so the folder must be looked
    // up anew and not remembered from an earlier call.
    EXPECT_EQ (getPresetsFolder(), documents.getChildFile ("Velmor/Presets"));
}

TEST_F (PresetManagerTest, savingThenLoadingRestoresAllTwentyNinePresetParametersExactly)
{
    // Values off the defaults, on and between grid points, with the extremes of some ranges.
    const std::pair<const char*, float> values[] = {
        { "depth", 17.43f },  { "target", 61.3f },    { "mix", 0.0f },        { "autosens", 0.0f },
        { "threshold", -80.0f }, { "span", 1.0f },    { "softness", 99.9f },  { "bias", -37.5f },
        { "attack", 0.1f },   { "hold", 499.9f },     { "release", 2999.9f }, { "smooth", 12.3f },
        { "lookahead", 30.0f }, { "autotime", 0.0f }, { "focuslo", 33.3f },   { "focushi", 17777.0f },
        { "edgelo", 0.01f },  { "edgehi", 2.99f },    { "smoothlo", 0.1f },   { "smoothhi", 100.0f },
        { "spread", 1.97f },  { "tilt", -5.99f },     { "tonal", 77.7f },     { "sibilance", 0.0f },
        { "tails", 100.0f },  { "stereo", 2.0f },     { "mid", 3.4f },        { "side", 96.6f },
        { "output", -23.99f },
    };

    for (const auto& [id, value] : values)
        set (id, value);

    // Captured from the parameters and not taken from the table above, because converting to the
    // normalised range and back can round a value. The comparison below is then exact without
    // depending on that rounding.
    const auto saved = presets.captureSound();
    ASSERT_TRUE (presets.savePreset ("Round trip"));
    EXPECT_EQ (presets.currentName, "Round trip");
    EXPECT_FALSE (presets.isModified());

    // Moves the parameters away from the saved values, so that matching values afterwards can only
    // come from the file.
    ASSERT_TRUE (presets.loadFactoryPreset (0));
    ASSERT_TRUE (presets.loadPresetFile (presetFile ("Round trip.velmor")));

    const auto loaded = presets.captureSound();
    // The loop below cannot notice a missing property whose saved value is 0, such as "mix",
    // because an absent property also converts to 0. The count closes that gap.
    ASSERT_EQ (loaded.getNumProperties(), 29);

    for (int i = 0; i < saved.getNumProperties(); ++i)
    {
        const auto name = saved.getPropertyName (i);
        EXPECT_EQ (static_cast<float> (loaded[name]), static_cast<float> (saved[name])) << name.toString();
    }

    EXPECT_EQ (presets.currentName, "Round trip");
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetManagerTest, aSavedPresetFileIsAVelmorPresetElementWithOneParamPerPresetParameter)
{
    ASSERT_TRUE (presets.savePreset ("Layout"));

    const auto text = presetFile ("Layout.velmor").loadFileAsString();
    // The header and its "\r\n" line ending are checked on the raw text, since parsing would hide
    // both.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VelmorPreset");
    // Attributes are read by index here, so their order in the file is checked too: name first,
    // then version.
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeValue (0), "Layout");
    EXPECT_EQ (xml->getAttributeName (1), "version");
    EXPECT_EQ (xml->getAttributeValue (1), "4");

    juce::StringArray ids;
    for (const auto* param : xml->getChildWithTagNameIterator ("Param"))
        ids.add (param->getStringAttribute ("id"));
    // Comparing whole arrays catches a missing, doubled or reordered parameter in one check.
    EXPECT_EQ (ids, presetParameterIds);
}

TEST_F (PresetManagerTest, aNameIsTrimmedAndMadeLegalBeforeItBecomesTheFileName)
{
    // Trimming leaves "My/Mix?", and dropping the illegal "/" and "?" leaves "MyMix". The same
    // cleaned name must reach currentName, the file name and the name attribute.
    ASSERT_TRUE (presets.savePreset ("  My/Mix?  "));

    EXPECT_EQ (presets.currentName, "MyMix");
    const auto file = presetFile ("MyMix.velmor");
    // Stops the test here if the file is missing, because parseXML would return null and the next
    // check dereferences it.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("name"), "MyMix");
}

TEST_F (PresetManagerTest, hostileNamesStayInsideThePresetsFolderOrAreRefused)
{
    struct Case
    {
        juce::String name;
        juce::String fileName; // empty: refused
    };

    // Separators are removed, not replaced, and dots and spaces at the front go too: "../../x"
    // ends as "x" and ". . .dots" as "dots". A name with nothing left is refused. The last entry
    // comes to 200 bytes plus 7 for ".velmor", 207 in all.
    const Case cases[] = {
        { "../../x", "x.velmor" },
        { "/etc/passwd", "etcpasswd.velmor" },
        { "..", {} },
        { ".", {} },
        { "   ", {} },
        { "", {} },
        { "?*:|<>", {} },
        { ".hidden", "hidden.velmor" },
        { ". . .dots", "dots.velmor" },
        { "a\\b", "ab.velmor" },
        { "line\nbreak\ttab\x7f", "linebreaktab.velmor" },
        { juce::String::fromUTF8 ("\x01\x02\x1b"), {} },
        { "~", "~.velmor" },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 80) + ".velmor" },
        // Four bytes per character: cut to 50 characters (200 bytes) to fit any file system.
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), 80),
          juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), 50) + ".velmor" },
    };

    for (const auto& c : cases)
    {
        // Files from earlier entries stay in the folder, so a refused name is checked against the
        // list as it was just before, not against an empty one.
        const auto before = userNames();
        const bool saved = presets.savePreset (c.name);
        EXPECT_EQ (saved, c.fileName.isNotEmpty()) << c.name;

        if (saved)
        {
            EXPECT_TRUE (presetFile (c.fileName).existsAsFile()) << c.name;
            EXPECT_EQ (presets.currentName + ".velmor", c.fileName);
        }
        else
        {
            EXPECT_EQ (userNames(), before) << c.name;
        }
    }

    // Nothing was written anywhere but directly into the presets folder.
    for (const auto& f : home.folder.findChildFiles (juce::File::findFiles, true))
        EXPECT_EQ (f.getParentDirectory(), getPresetsFolder()) << f.getFullPathName();
}

TEST_F (PresetManagerTest, aFailedSaveReportsItAndKeepsTheNameAndLoadedSound)
{
    // Gives the manager a name and a loaded sound to lose; the depth change then makes the sound
    // count as modified.
    ASSERT_TRUE (presets.loadFactoryPreset (3));
    set ("depth", 20.0f);

    // The presets folder cannot be created: a file stands where its parent should be.
    home.folder.getChildFile ("Documents").createDirectory();
    // A plain file in the way stops the folder from being created whatever rights the test runs
    // with, which a read-only folder would not do for root.
    home.folder.getChildFile ("Documents/Velmor").replaceWithText ("not a folder");

    EXPECT_FALSE (presets.savePreset ("Blocked"));
    EXPECT_EQ (presets.currentName, "Rap over beat");
    // A successful save makes the current sound the loaded one and clears this flag. Still being
    // modified shows that the failed save did not replace the loaded sound.
    EXPECT_TRUE (presets.isModified());
}

TEST_F (PresetManagerTest, savingOverAPresetReplacesItAndLeavesNoTemporaryFileBehind)
{
    set ("depth", 5.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));
    set ("depth", 25.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));

    const auto files = getPresetsFolder().findChildFiles (juce::File::findFiles, false);
    // The search does not leave out hidden files, so a leftover temporary file would raise the
    // count even if its name began with a dot.
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Same.velmor");

    // Neither of the saved depths: 25 after loading proves the second save won, 5 would mean the
    // first was kept, and 1 that nothing was loaded.
    set ("depth", 1.0f);
    ASSERT_TRUE (presets.loadPresetFile (files[0]));
    EXPECT_FLOAT_EQ (get ("depth"), 25.0f);
}

TEST_F (PresetManagerTest, theListHoldsTheFactoryEntriesThenUserFilesSortedIgnoringCase)
{
    const auto valid = "<VelmorPreset version=\"4\"/>";
    writePresetFile ("beta.velmor", valid);
    writePresetFile ("Alpha.velmor", valid);
    writePresetFile ("mymix.velmor", valid);
    // Needs a file system that tells upper and lower case apart; otherwise this would overwrite
    // mymix.velmor and the list would hold four user presets.
    writePresetFile ("MyMix.velmor", valid);
    writePresetFile ("Upper.VELMOR", valid);
    writePresetFile ("notes.txt", valid);
    writePresetFile (".Hidden.velmor", valid);
    writePresetFile (".Interrupted_temp.tmp", valid); // what a crash during a save leaves
    getPresetsFolder().getChildFile ("Folder.velmor").createDirectory();

    const auto list = presets.listPresets();
    // Of the nine entries made above, five count. The extension matches in any case, so
    // Upper.VELMOR is in; the text file, both dot files and the folder are out.
    ASSERT_EQ (list.size(), 18 + 5);

    for (int i = 0; i < 18; ++i)
    {
        EXPECT_TRUE (list[i].isFactory);
        EXPECT_EQ (list[i].factoryIndex, i);
        EXPECT_EQ (list[i].name, juce::String (getFactoryPresets()[static_cast<std::size_t> (i)].name));
        EXPECT_EQ (list[i].file, juce::File());
    }

    // Plain character order would give Alpha, MyMix, Upper, beta, mymix. Names equal but for case
    // still need a fixed order, and there the capital comes first.
    EXPECT_EQ (userNames(), juce::StringArray ({ "Alpha", "beta", "MyMix", "mymix", "Upper" }));

    for (int i = 18; i < list.size(); ++i)
    {
        EXPECT_FALSE (list[i].isFactory);
        EXPECT_EQ (list[i].factoryIndex, -1);
        EXPECT_EQ (list[i].category, "User");
        EXPECT_TRUE (list[i].description.isEmpty());
        EXPECT_EQ (list[i].file.getParentDirectory(), getPresetsFolder());
    }

    // Both spellings are real, separate presets.
    ASSERT_TRUE (presets.loadPresetFile (presetFile ("mymix.velmor")));
    EXPECT_EQ (presets.currentName, "mymix");
}

TEST_F (PresetManagerTest, withoutAPresetsFolderTheListIsTheFactoryTable)
{
    EXPECT_EQ (presets.listPresets().size(), 18);
    // Checked after listing, so it also shows that listing does not create the folder.
    EXPECT_FALSE (getPresetsFolder().exists());
}

TEST_F (PresetManagerTest, steppingMovesThroughTheListAndWrapsAround)
{
    struct Case
    {
        const char* from;
        int step;
        const char* expected;
        bool withUserFiles;
    };

    // The start is the first entry whose name matches currentName. The factory entries fill 0 to
    // 17, "Default" to "Surgical"; with user files, "Surgical" is also 18 and "Zed" is 19. So
    // "Default" -1 wraps to 17 or 19, and "Surgical" +1 goes from 17 to 18. An unknown name leads
    // to "Default" in either direction.
    const Case cases[] = {
        { "Default", -1, "Surgical", false },
        { "Default", 1, "Vocal over pad", false },
        { "Surgical", 1, "Default", false },
        { "Not in the list", 1, "Default", false },
        { "Not in the list", -1, "Default", false },
        { "Default", -1, "Zed", true },
        { "Surgical", 1, "Surgical", true },   // the user file of that name comes next
        { "Zed", 1, "Default", true },
        { "Surgical", -1, "Gentle glue", true }, // the factory entry is found first
    };

    for (const auto& c : cases)
    {
        // All entries share one fixture, so files left by the one before would change the length
        // of the list and the place where it wraps.
        getPresetsFolder().deleteRecursively();

        if (c.withUserFiles)
        {
            writePresetFile ("Zed.velmor", "<VelmorPreset version=\"4\"/>");
            writePresetFile ("Surgical.velmor", "<VelmorPreset version=\"4\"/>");
        }

        // Sets only the starting place; the parameters still hold the sound of the previous entry
        // until the step loads a new one.
        presets.currentName = c.from;
        EXPECT_TRUE (presets.stepPreset (c.step));
        EXPECT_EQ (presets.currentName, c.expected) << c.from << " " << c.step;
        EXPECT_FALSE (presets.isModified());
    }

    // The user "Surgical" was loaded, not the factory one (whose softness is 40).
    presets.currentName = "Surgical";
    // Both user files are still there from the last entry. The user "Surgical" has no Param, so
    // loading it gives the default softness of 60.
    ASSERT_TRUE (presets.stepPreset (1));
    EXPECT_FLOAT_EQ (get ("softness"), 60.0f);
}

TEST_F (PresetManagerTest, steppingPassesOverAFileThatCannotBeLoaded)
{
    writePresetFile ("A.velmor", "<VelmorPreset version=\"4\"><Param id=\"depth\" value=\"1\"/></VelmorPreset>");
    // Cut off in the middle of a tag, so it does not parse. It sorts between A and C, which puts
    // it in the way in both directions.
    writePresetFile ("B.velmor", "<VelmorPreset version=\"4\"><Param id=");
    writePresetFile ("C.velmor", "<VelmorPreset version=\"4\"><Param id=\"depth\" value=\"3\"/></VelmorPreset>");

    presets.currentName = "A";
    ASSERT_TRUE (presets.stepPreset (1));
    EXPECT_EQ (presets.currentName, "C");
    EXPECT_FLOAT_EQ (get ("depth"), 3.0f);

    // The search goes on in the direction of the step: from C it passes B again and reaches A.
    ASSERT_TRUE (presets.stepPreset (-1));
    EXPECT_EQ (presets.currentName, "A");
}

TEST_F (PresetManagerTest, anOldFileWithoutVersionOrParamsLoadsAsVersionOne)
{
    // Without this a parameter the loader forgot would still sit at its default and pass
    // unnoticed.
    moveAllPresetParameters();
    moveInstanceParameters();
    const auto file = writePresetFile ("Old.velmor", versionlessEmptyPreset);

    ASSERT_TRUE (presets.loadPresetFile (file));

    for (int i = 0; i < presetParameterIds.size(); ++i)
    {
        const auto& id = presetParameterIds[i];
        float expected = presetParameterDefaults[i];

        // These differ from today's defaults: autosens and autotime are 1, bias is 100, sibilance
        // 50 and depth 9 in the table. A version-one sound must get the values listed here
        // instead, so changing a default must not change how old files load.
        if (id == "autosens" || id == "autotime" || id == "bias" || id == "sibilance")
            expected = 0.0f;
        else if (id == "depth")
            expected = 12.0f;

        // The tolerance grows with the value, as the normalised conversion rounds in proportion to
        // the range: 0.5 for focushi at 5000, but never below 0.0001, so an expected 0 still has
        // some room.
        EXPECT_NEAR (get (id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << id;
    }

    expectInstanceParametersMoved();
    EXPECT_EQ (presets.currentName, "Old");
}

TEST_F (PresetManagerTest, versionTwoAndThreeFilesLoadWithAutomaticTimingOff)
{
    for (const auto* version : { "2", "3" })
    {
        // The file asks for both switches on. Only autotime is overruled for these versions;
        // autosens must be kept, unlike in a file without a version.
        const auto file = writePresetFile ("V.velmor", juce::String ("<VelmorPreset version=\"") + version + "\">"
                                                           "<Param id=\"autotime\" value=\"1\"/>"
                                                           "<Param id=\"autosens\" value=\"1\"/></VelmorPreset>");
        ASSERT_TRUE (presets.loadPresetFile (file));
        EXPECT_EQ (get ("autotime"), 0.0f) << version;
        EXPECT_EQ (get ("autosens"), 1.0f) << version;
    }
}

TEST_F (PresetManagerTest, theNameComesFromTheFileNameAndDuplicateIdsTakeTheLastValue)
{
    // The tags are in mixed case on purpose. The second depth sits in a lower-case "param", so
    // reading 4 shows both that the last value wins and that case in tags is ignored.
    const auto file = writePresetFile ("From the file.velmor",
                                       "<velmorpreset name=\"From the attribute\" version=\"4\">"
                                       "<Param id=\"depth\" value=\"3\"/><param id=\"depth\" value=\"4\"/>"
                                       "<Param id=\"mix\"/></velmorpreset>");
    ASSERT_TRUE (presets.loadPresetFile (file));
    EXPECT_EQ (presets.currentName, "From the file");
    EXPECT_FLOAT_EQ (get ("depth"), 4.0f);
    EXPECT_FLOAT_EQ (get ("mix"), 100.0f); // a Param without value is skipped: the default
}

TEST_F (PresetManagerTest, aFileThatIsNotAPresetIsRefusedAndNothingChanges)
{
    ASSERT_TRUE (presets.loadFactoryPreset (5));
    // Makes the parameters differ from the loaded sound, so a refused load that reset either one
    // to the other would be caught.
    set ("depth", 30.0f);
    const auto before = presets.captureSound();
    // A ValueTree is a handle to shared data. Without the copy this would follow any change made
    // to loadedSound in place, and the comparison below could not fail.
    const auto loadedBefore = presets.loadedSound.createCopy();

    // Empty text, a tag cut short, well-formed XML with another root element, and text that is not
    // XML at all.
    for (const auto* text : { "", "<VelmorPreset", "<VelmorStart windowScale=\"1\"/>", "plain text" })
    {
        EXPECT_FALSE (presets.loadPresetFile (writePresetFile ("Bad.velmor", text))) << text;
        EXPECT_EQ (presets.currentName, "Dialogue over music");
        EXPECT_TRUE (presets.captureSound().isEquivalentTo (before));
        EXPECT_TRUE (presets.loadedSound.isEquivalentTo (loadedBefore));
    }

    EXPECT_FALSE (presets.loadPresetFile (presetFile ("Missing.velmor")));
    EXPECT_FALSE (presets.loadPresetFile (getPresetsFolder()));
    EXPECT_FALSE (presets.loadPresetFile ({}));
    EXPECT_EQ (presets.currentName, "Dialogue over music");
}

TEST_F (PresetManagerTest, deletingRemovesAUserPresetAndNothingOutsideThePresetsFolder)
{
    ASSERT_TRUE (presets.savePreset ("Gone"));
    // This file has the right extension, so only its place can get it refused. The other one below
    // is in the right folder, so only its extension can.
    const auto outside = home.folder.getChildFile ("keep.velmor");
    outside.replaceWithText ("precious");
    const auto other = writePresetFile ("keep.txt", "precious");

    EXPECT_FALSE (presets.deletePresetFile (outside));
    EXPECT_FALSE (presets.deletePresetFile (other));
    EXPECT_FALSE (presets.deletePresetFile (getPresetsFolder()));
    EXPECT_FALSE (presets.deletePresetFile ({}));
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());

    EXPECT_TRUE (presets.deletePresetFile (presetFile ("Gone.velmor")));
    EXPECT_FALSE (presetFile ("Gone.velmor").exists());
    EXPECT_FALSE (userNames().contains ("Gone"));
    // Deleting removes the file but leaves the current name alone, although that name is no longer
    // in the list.
    EXPECT_EQ (presets.currentName, "Gone");
}

TEST_F (PresetManagerTest, theStoredPresetStateCarriesTheNameAndLoadedSound)
{
    ASSERT_TRUE (presets.loadFactoryPreset (8));
    // Changed after loading, so the check on the child below shows that the state holds the sound
    // as loaded and not the current parameters.
    set ("depth", 3.0f);

    const auto state = presets.writeToState();
    EXPECT_EQ (state.getType(), juce::Identifier ("Preset"));
    EXPECT_EQ (state["name"].toString(), "Tight kick through bass");
    ASSERT_EQ (state.getNumChildren(), 1);
    EXPECT_TRUE (state.getChild (0).isEquivalentTo (presets.loadedSound));

    // Restored by another instance, through XML as the host stores it.
    ParameterTree otherTree;
    PresetManager other (otherTree.state);
    auto restored = juce::ValueTree::fromXml (state.toXmlString());
    // Stands for a property that is not a preset parameter. The restore must drop it and still end
    // with exactly 29.
    restored.getChild (0).setProperty ("retired", 1.0, nullptr);
    other.readFromState (restored);

    EXPECT_EQ (other.currentName, "Tight kick through bass");
    EXPECT_FALSE (other.loadedSound.hasProperty ("retired"));
    EXPECT_EQ (other.loadedSound.getNumProperties(), 29);

    // Its parameters are untouched by the restore; against the loaded sound they differ.
    EXPECT_TRUE (other.isModified());

    // An invalid tree is ignored, and the name from the restore before it stays.
    other.readFromState ({});
    EXPECT_EQ (other.currentName, "Tight kick through bass");

    // A valid "Preset" tree without name or sound is not ignored: both fall back to the defaults.
    // This instance's parameters were never moved from theirs, so it no longer counts as modified.
    juce::ValueTree nameOnly ("Preset");
    other.readFromState (nameOnly);
    EXPECT_EQ (other.currentName, "Default");
    EXPECT_FALSE (other.isModified());
}
} // namespace velmor::testing
