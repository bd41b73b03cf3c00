// The start file: where it lives, its size limit, the start sound, the window scale and the
// mutex that keeps instances from interleaving their reads and writes.
#include "PresetTestSupport.h"

#include "processor/StartFile.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace velmor::testing
{
namespace
{
// Tests put raw text into the file with writeStart and check the result through the load and save
// functions, or write with those and inspect what landed on disk. The inherited home.folder is the
// root under which the start file is expected.
class StartFileTest : public PresetTest
{
protected:
    // Replaces the whole file without going through the code under test, so damaged or foreign
    // content can be set up. The ASSERT leaves only this helper: after a failed write the test is
    // marked failed, but its body goes on. The mutex is not taken, so call this only while no
    // other thread uses the file.
    void writeStart (const juce::String& text)
    {
        startFilePath().getParentDirectory().createDirectory();
        // No byte order mark is written, and the null line ending leaves line ends as given. The
        // tests on exact file size and on carriage returns depend on both.
        ASSERT_TRUE (startFilePath().replaceWithText (text, false, false, nullptr));
    }

    // Both arguments are inserted as they are, so they must already be valid XML, with quotes and
    // escapes in place.
    [[nodiscard]] static juce::String startSoundText (const juce::String& soundAttributes, const juce::String& params)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmorStart><Sound " + soundAttributes + ">" + params
             + "</Sound></VelmorStart>\n";
    }

    // Reads the raw attribute, without the range check that loadWindowScale applies. A result of
    // -1.0 means no readable file, 0.0 a file without the attribute.
    [[nodiscard]] static double storedScale()
    {
        // The mutex is not recursive and saveWindowScale waits for it too, so the lock has to end
        // with this function before a test saves again.
        const std::lock_guard<std::mutex> lock (startFileMutex());
        const auto root = readStartFile();
        return root == nullptr ? -1.0 : root->getDoubleAttribute ("windowScale", 0.0);
    }
};

// A start file of exactly the given size: a valid file padded inside a comment.
[[nodiscard]] juce::String startFileOfSize (int bytes)
{
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmorStart windowScale=\"1.5\"><!--";
    const juce::String tail = "--></VelmorStart>\n";
    // Head and tail are plain ASCII, so their lengths in characters are also their sizes in bytes:
    // 74 and 18. For 262144 bytes that gives 262052 spaces; sizes below 92 cannot be built.
    return head + juce::String::repeatedString (" ", bytes - head.length() - tail.length()) + tail;
}
} // namespace

TEST_F (StartFileTest, theStartFileIsVelmorStartXmlInTheApplicationDataFolder)
{
    EXPECT_EQ (startFilePath(), home.folder.getChildFile (".config/Velmor/Start.xml"));
}

TEST_F (StartFileTest, aFileOfExactlyTheLimitIsReadAndOneByteMoreIsIgnored)
{
    writeStart (startFileOfSize (262144));
    ASSERT_EQ (startFilePath().getSize(), 262144);
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.5f);

    // The content still holds a valid scale of 1.5, so only the extra byte can turn the result
    // into 0, the value for no stored scale.
    writeStart (startFileOfSize (262145));
    ASSERT_EQ (startFilePath().getSize(), 262145);
    EXPECT_EQ (loadWindowScale(), 0.0f);
}

TEST_F (StartFileTest, aMissingDamagedOrForeignStartFileLeavesTheDefaults)
{
    const juce::String params = "<Param id=\"depth\" value=\"20\"/>";
    // Each text that carries a depth says 20, so a reader that accepted it would show up against
    // the default of 9. The truncated one loses 12 of the 15 characters of its closing root tag
    // and line feed, and so ends in "</V".
    const std::optional<juce::String> texts[] = {
        std::nullopt,                                                        // missing
        juce::String(),                                                      // empty
        startSoundText ("name=\"Mine\"", params).dropLastCharacters (12),    // truncated
        "<VelmorPreset><Sound name=\"Mine\">" + params + "</Sound></VelmorPreset>", // another root
        juce::String ("Mine: depth 20"),                                     // not XML
    };

    for (const auto& text : texts)
    {
        // Without this the file of the previous round would still be there for a case that writes
        // none.
        startFilePath().deleteFile();
        if (text.has_value())
            writeStart (*text);

        ParameterTree fresh;
        PresetManager manager (fresh.state);
        manager.restoreStartSound();

        EXPECT_EQ (manager.currentName, "Default") << text.value_or ("(missing)");
        // getValue returns the normalised 0 to 1 value, which convertFrom0to1 turns back into the
        // parameter's own units.
        EXPECT_FLOAT_EQ (fresh.state.getParameter ("depth")->convertFrom0to1 (fresh.state.getParameter ("depth")->getValue()), 9.0f);
        EXPECT_FALSE (manager.isModified());
        EXPECT_FALSE (loadStartSound().isValid());
        EXPECT_EQ (loadWindowScale(), 0.0f);
    }

    // A folder where the file should be counts as no file, and cannot be written over.
    startFilePath().deleteFile();
    startFilePath().createDirectory();
    EXPECT_EQ (readStartFile(), nullptr);
    EXPECT_FALSE (saveWindowScale (1.2f));
}

TEST_F (StartFileTest, theStartSoundRestoresWithItsNameAndWithoutAGesture)
{
    ASSERT_TRUE (presets.loadFactoryPreset (13));
    // Moves the sound away from the preset just loaded, so a restore that only looked up the
    // preset by its name would not match.
    set ("depth", 21.0f);
    ASSERT_TRUE (presets.saveAsStartSound());

    ParameterTree fresh;
    PresetManager manager (fresh.state);
    moveInstanceParameters(); // of the first processor; the fresh one stays at its defaults

    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        int begins = 0;
    } counter;
    fresh.processor.addListener (&counter);

    manager.restoreStartSound();
    // The counter is declared after the processor and destroyed before it, so it must be taken off
    // the listener list here.
    fresh.processor.removeListener (&counter);

    EXPECT_EQ (counter.begins, 0);
    EXPECT_EQ (manager.currentName, "Wide pocket (centre only)");
    // The name is still the preset's although depth was changed before saving: the restored sound
    // itself is what later changes are compared with.
    EXPECT_FALSE (manager.isModified());
    EXPECT_TRUE (manager.captureSound().isEquivalentTo (presets.captureSound()));
    EXPECT_TRUE (manager.loadedSound.isEquivalentTo (manager.captureSound()));
}

TEST_F (StartFileTest, theNameIsCutToEightyCharactersAndAnEmptyOneReadsAsDefault)
{
    const juce::String params = "<Param id=\"depth\" value=\"20\"/>";
    const auto longName = juce::String::repeatedString ("n", 100);

    struct Case
    {
        juce::String attributes;
        juce::String loadedName;
        juce::String currentName;
    };

    // An empty name and a missing one differ at first: loadStartSound hands back "" for the former
    // and "Default" for the latter. Only restoreStartSound turns both into "Default".
    const Case cases[] = {
        { "name=\"" + longName + "\" version=\"4\"", longName.substring (0, 80), longName.substring (0, 80) },
        { "name=\"\" version=\"4\"", "", "Default" },
        { "version=\"4\"", "Default", "Default" },
    };

    for (const auto& c : cases)
    {
        writeStart (startSoundText (c.attributes, params));

        // A start value that no case expects, so a load that leaves the name alone is noticed.
        juce::String name = "untouched";
        EXPECT_TRUE (loadStartSound (&name).isValid());
        EXPECT_EQ (name, c.loadedName);

        ParameterTree fresh;
        PresetManager manager (fresh.state);
        manager.restoreStartSound();
        EXPECT_EQ (manager.currentName, c.currentName);
    }
}

TEST_F (StartFileTest, aStartSoundIsMigratedFromItsVersionAndUnknownIdsAreDropped)
{
    const juce::String params = "<Param id=\"autotime\" value=\"1\"/><Param id=\"margin\" value=\"2\"/>";

    // Without "version" the sound is current: automatic timing stays on, nothing is added.
    writeStart (startSoundText ("name=\"New\"", params));
    auto sound = loadStartSound();
    EXPECT_EQ (static_cast<double> (sound["autotime"]), 1.0);
    EXPECT_FALSE (sound.hasProperty ("depth"));

    // The same parameters marked as version 2 come out differently: automatic timing goes from 1
    // to 0, and the missing depth is filled in as 12, which is not the current default of 9.
    writeStart (startSoundText ("name=\"Old\" version=\"2\"", params));
    sound = loadStartSound();
    EXPECT_EQ (static_cast<double> (sound["autotime"]), 0.0);
    EXPECT_EQ (static_cast<double> (sound["depth"]), 12.0);

    presets.restoreStartSound();
    EXPECT_FLOAT_EQ (get ("depth"), 12.0f);
    EXPECT_FALSE (presets.loadedSound.hasProperty ("margin"));
}

TEST_F (StartFileTest, aStartSoundWithNoUsableValueCountsAsNone)
{
    // Three ways to be unusable: not a number, a value without an id, and an infinity. With none
    // left, the load reports no sound and does not touch the caller's name.
    writeStart (startSoundText ("name=\"Broken\"", "<Param id=\"depth\" value=\"nan\"/><Param value=\"3\"/>"
                                                   "<Param id=\"mix\" value=\"-inf\"/>"));

    juce::String name = "untouched";
    EXPECT_FALSE (loadStartSound (&name).isValid());
    EXPECT_EQ (name, "untouched");

    presets.restoreStartSound();
    EXPECT_EQ (presets.currentName, "Default");
}

TEST_F (StartFileTest, wordValuesInTheStartSoundAreSkippedLikeNumbersThatAreNone)
{
    // Starts with the parameters off their defaults, so the defaults expected below show that
    // restoring resets what the file gives no usable value for.
    moveAllPresetParameters();
    writeStart (startSoundText ("name=\"Words\" version=\"four\"",
                                "<Param id=\"mix\" value=\"abc\"/><Param id=\"attack\" value=\"12ms\"/>"
                                "<Param id=\"depth\" value=\" 14 \"/><Param id=\"autotime\" value=\"1\"/>"
                                "<Param id=\"hold\" value=\"4e4294967298\"/>"));

    const auto sound = loadStartSound();
    EXPECT_FALSE (sound.hasProperty ("mix"));
    EXPECT_FALSE (sound.hasProperty ("attack"));
    EXPECT_FALSE (sound.hasProperty ("hold")) << "an exponent out of range is no value (it would wrap to 400)";
    EXPECT_EQ (static_cast<double> (sound["autotime"]), 1.0); // a word as version: current, not migrated

    presets.restoreStartSound();
    EXPECT_FLOAT_EQ (get ("mix"), 100.0f); // its default, not 0 %
    EXPECT_FLOAT_EQ (get ("attack"), 8.0f);
    EXPECT_FLOAT_EQ (get ("depth"), 14.0f);
}

TEST_F (StartFileTest, theWindowScaleIsWrittenOnlyWhenItChangesAndIsClamped)
{
    struct Case
    {
        float save;
        double stored;
    };

    // The rows run in order against one file, each starting from the scale the row before left.
    // From 1.0, steps to 1.003 and 0.996 are too small to be stored, while 1.006 is; 2.5 is
    // clamped to 2.0 and 0.1 to 0.6. A skipped save still returns true.
    const Case cases[] = {
        { 1.0f, 1.0 },   { 1.003f, 1.0 }, { 0.996f, 1.0 }, { 1.006f, 1.006f }, { 2.5f, 2.0 },
        { 2.5f, 2.0 },   { 0.1f, 0.6f },  { 0.6f, 0.6f },  { 1.25f, 1.25f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (saveWindowScale (c.save)) << c.save;
        EXPECT_NEAR (storedScale(), c.stored, 1.0e-6) << c.save;
    }

    EXPECT_FLOAT_EQ (loadWindowScale(), 1.25f);

    // Not a number: nothing is stored.
    EXPECT_FALSE (saveWindowScale (std::numeric_limits<float>::quiet_NaN()));
    // Infinity is refused, not clamped to 2.0 as a large finite scale would be.
    EXPECT_FALSE (saveWindowScale (std::numeric_limits<float>::infinity()));
    EXPECT_NEAR (storedScale(), 1.25, 1.0e-6);
}

TEST_F (StartFileTest, aStoredScaleOutsideTheRangeOrNotANumberReadsAsNoneAndIsReplaced)
{
    // The allowed range is 0.6 to 2.0. The last two texts have exponents beyond 32 bits: wrapped
    // round they would become 0 and -1, and both would read as a valid 1.5.
    for (const auto* stored : { "0.5", "2.01", "nan", "inf", "wide", "1.5x", "", "1.5e4294967296", "15e-4294967297" })
    {
        writeStart (juce::String ("<VelmorStart windowScale=\"") + stored + "\"/>");
        EXPECT_EQ (loadWindowScale(), 0.0f) << stored;
    }

    // Comparisons with a NaN are false, so the check for a changed scale must not take a stored
    // one for unchanged and skip the write.
    writeStart ("<VelmorStart windowScale=\"nan\"/>");
    EXPECT_TRUE (saveWindowScale (1.2f));
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.2f);
}

TEST_F (StartFileTest, theScaleAndTheStartSoundKeepEachOther)
{
    ASSERT_TRUE (saveWindowScale (1.4f));
    ASSERT_TRUE (presets.loadFactoryPreset (2));
    ASSERT_TRUE (presets.saveAsStartSound());
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.4f);

    ASSERT_TRUE (saveWindowScale (0.8f));
    juce::String name;
    EXPECT_TRUE (loadStartSound (&name).isValid());
    EXPECT_EQ (name, "Vocal over guitars");

    // Saving again replaces the one start sound.
    ASSERT_TRUE (presets.loadFactoryPreset (3));
    ASSERT_TRUE (presets.saveAsStartSound());
    // Parsed directly, to see the elements on disk. A single child shows that the second sound
    // replaced the first and was not added beside it.
    const auto root = juce::parseXML (startFilePath());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildByName ("Sound")->getStringAttribute ("name"), "Rap over beat");
    EXPECT_EQ (root->getChildByName ("Sound")->getStringAttribute ("version"), "4");
    EXPECT_EQ (root->getChildByName ("Sound")->getNumChildElements(), 29);

    // Clearing removes the sound and keeps the scale.
    EXPECT_TRUE (clearStartSound());
    EXPECT_FALSE (loadStartSound().isValid());
    EXPECT_FLOAT_EQ (loadWindowScale(), 0.8f);
}

TEST_F (StartFileTest, whatTheStartFileKeepsFromElsewhereWritesTheSameBytesAtEveryWrite)
{
    // Elements the file does not know are kept; their text's line ends (a carriage return in
    // CDATA or as a reference, alone or before a line feed) are written as they read back.
    writeStart ("<VelmorStart windowScale=\"1.5\"><Notes><![CDATA[one\r\ntwo\rthree]]>&#13;four</Notes></VelmorStart>");
    ASSERT_TRUE (saveStartSound ("First", presets.captureSound()));
    // Taken after the first save, since that one may rewrite the handwritten text in its own
    // layout. From then on the bytes must stay the same.
    const auto once = startFilePath().loadFileAsString();
    ASSERT_TRUE (saveStartSound ("First", presets.captureSound()));
    EXPECT_EQ (startFilePath().loadFileAsString(), once);

    const std::lock_guard<std::mutex> lock (startFileMutex());
    const auto root = readStartFile();
    ASSERT_NE (root, nullptr);
    ASSERT_NE (root->getChildByName ("Notes"), nullptr);
    EXPECT_EQ (root->getChildByName ("Notes")->getAllSubText(), "one\ntwo\nthree\nfour");
}

TEST_F (StartFileTest, clearingWithoutAStartFileSucceedsAndCreatesNone)
{
    // Having nothing to clear counts as success.
    EXPECT_TRUE (clearStartSound());
    EXPECT_FALSE (startFilePath().exists());
}

TEST_F (StartFileTest, aFailedWriteIsReported)
{
    // A file stands where the start file's folder should be.
    home.folder.getChildFile (".config").createDirectory();
    home.folder.getChildFile (".config/Velmor").replaceWithText ("in the way");

    EXPECT_FALSE (saveWindowScale (1.2f));
    EXPECT_FALSE (presets.saveAsStartSound());
    // The failed saves must also leave alone what stands in their way.
    EXPECT_EQ (home.folder.getChildFile (".config/Velmor").loadFileAsString(), "in the way");
}

TEST_F (StartFileTest, anOperationWaitsWhileAnotherHoldsTheStartFileMutex)
{
    std::atomic<bool> done { false };
    // A unique_lock, because it has to be released before the join below: joining while holding it
    // would wait forever for a writer that waits for the mutex.
    std::unique_lock<std::mutex> held (startFileMutex());

    std::thread writer ([&done]
                        {
                            (void) saveWindowScale (1.7f);
                            done = true;
                        });

    // Gives the writer time to reach the mutex. If it starts later than this, done is still false,
    // so a slow machine cannot fail the check.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (done.load());
    EXPECT_FALSE (startFilePath().exists());

    held.unlock();
    writer.join();
    EXPECT_TRUE (done.load());
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.7f);
}

// Scale and sound share one file, so a save has to carry over the other part. If two saves
// interleaved, one could write back an outdated copy of what the other had just stored.
TEST_F (StartFileTest, instancesSavingAtTheSameTimeLoseNeitherTheScaleNorTheSound)
{
    // Captured before the threads start, so they share only this constant sound and the file. The
    // reference to it stays valid because both threads are joined before the test returns.
    const auto sound = presets.captureSound();
    std::thread scales ([]
                        {
                            // The two scales are 0.2 apart, far more than the step too small to be
                            // stored. The last round, i = 39, is odd and leaves 1.1, and the other
                            // thread ends with "Sound 39"; both must survive whichever thread
                            // finishes last.
                            for (int i = 0; i < 40; ++i)
                                (void) saveWindowScale (i % 2 == 0 ? 0.9f : 1.1f);
                        });
    std::thread sounds ([&sound]
                        {
                            for (int i = 0; i < 40; ++i)
                                (void) saveStartSound ("Sound " + juce::String (i), sound);
                        });
    scales.join();
    sounds.join();

    juce::String name;
    EXPECT_TRUE (loadStartSound (&name).isValid());
    EXPECT_EQ (name, "Sound 39");
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.1f);
}
} // namespace velmor::testing
