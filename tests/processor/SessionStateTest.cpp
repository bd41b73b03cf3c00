// The state an instance keeps in the host's project: a saved state restores everything on a
// fresh instance and saves back to the same bytes, learned key levels survive a save before
// any audio, older versions migrate, and damaged or hostile chunks change nothing.
#include "processor/Parameters.h"
#include "processor/Sound.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/StallWatch.h"

#include <cmath>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <thread>

namespace velmor::testing
{
namespace
{
// Wraps hand-written XML in a chunk first: an 8-byte header, the text and a zero byte, so 100
// characters of XML arrive as 109 bytes. The header's length always matches the text, so a refusal
// here comes from the text itself.
void restore (VelmorProcessor& processor, const std::string& xmlText)
{
    const auto chunk = chunkOfText (xmlText);
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

// Hands the stored bytes over unchanged, header included, which a round trip through stateOf
// needs.
void restore (VelmorProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

// Reads a sound's property as a number. A property the tree lacks reads as 0.0, because an empty
// juce::var converts to zero, so tests that care about absence ask hasProperty instead.
[[nodiscard]] double valueIn (const juce::ValueTree& sound, const char* id)
{
    return static_cast<double> (sound[juce::Identifier (id)]);
}

/** Every parameter away from its default, listen left at Output (a restore resets it). */
void moveEveryParameter (VelmorProcessor& processor)
{
    // 0.37 is a normalised position, not a value in real units, and a stepped parameter settles on
    // a step near it. Wrapping the id in juce::String makes the test for listen compare text
    // rather than pointers.
    for (const auto* id : parameterIds)
        if (juce::String (id) != ids::listen)
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.37f);
}

/** Runs one short block so that restored key levels reach the engine. */
void runOneBlock (VelmorProcessor& processor)
{
    // Preparing must come first: it sets the stereo main and sidechain buses from which
    // BlockRunner sizes its buffer and its output.
    prepare (processor, 48000.0, 256);
    BlockRunner runner (processor, 256);
    runner.block (256, silence(), silence());
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, aStoredStateRestoresEverythingAndSavesBackToTheSameBytes)
{
    VelmorProcessor original;
    moveEveryParameter (original);
    original.presets.currentName = "My Mix";
    original.presets.markUnmodified();
    original.abSlots.select (1); // B starts as a copy of A
    // Depth moves after slot B was selected, so B carries 20 while slot A keeps the earlier sound.
    // The slot checks at the end rely on this order.
    setParameter (original, "depth", 20.0f);
    original.windowScale = 1.3f;
    original.page = 1;
    // Start -42, range 18 and held amount 0.25 are handed to the engine without running audio.
    // They must travel through the saved state and show up in the restored engine's display below.
    original.engine.restoreAutoSensitivity (-42.0f, 18.0f);
    original.engine.restoreHeld (0.25f);
    const auto saved = stateOf (original);

    VelmorProcessor restored;
    restore (restored, saved);
    const auto savedAgain = stateOf (restored);
    // The text is compared before the raw bytes so that a failure prints readable XML. The byte
    // comparison then covers the header and the closing zero as well.
    EXPECT_EQ (textOf (savedAgain), textOf (saved));
    EXPECT_TRUE (savedAgain == saved);

    // The comparison is exact on purpose: the saved text has to carry enough digits for a float to
    // come back unchanged, so a tolerance would hide a loss of precision.
    for (const auto* id : parameterIds)
        EXPECT_EQ (getParameter (restored, id), getParameter (original, id)) << id;

    EXPECT_EQ (restored.presets.currentName, "My Mix");
    for (const auto* id : parameterIds)
    {
        if (isPresetParameter (id)) // sounds hold 32-bit values; the text keeps them exactly
        {
            EXPECT_EQ (static_cast<float> (valueIn (restored.presets.loadedSound, id)),
                       static_cast<float> (valueIn (original.presets.loadedSound, id)))
                << id;
        }
    }

    // Has to be checked before slot A is selected further down, since that changes the active
    // slot.
    EXPECT_EQ (restored.abSlots.getActive(), 1);
    EXPECT_FLOAT_EQ (restored.windowScale.load(), 1.3f);
    EXPECT_EQ (restored.page.load(), 1);

    // Slot A came back: switching to it gives the sound from before depth moved.
    const float depthInA = static_cast<float> (valueIn (original.abSlots.getSound (0), "depth"));
    // The expected depth was read from the original's slot A, while the switch happens in the
    // restored instance, so this passes only if the sound of the inactive slot was saved too.
    restored.abSlots.select (0);
    EXPECT_EQ (getParameter (restored, "depth"), depthInA);
    // Guards the check above: if slot A also held 20, switching slots would prove nothing.
    EXPECT_NE (depthInA, 20.0f);

    // The display values read below are filled in by the engine, so a block has to run first. It
    // is silent and lasts about 5.3 ms (256 / 48000), and the levels must still be those restored.
    runOneBlock (restored);
    const auto& display = restored.engine.display;
    EXPECT_TRUE (display.autoLearned.load());
    EXPECT_NEAR (display.autoStartShown.load(), -42.0f, 1e-4f);
    EXPECT_NEAR (display.autoRangeShown.load(), 18.0f, 1e-4f);
    EXPECT_NEAR (display.heldAmount.load(), 0.25f, 1e-6f);
}

TEST_F (ProcessorTest, valuesBetweenAParametersStepsSaveAsTheValueInForceWhateverTheInstanceHeldBefore)
{
    // 7.999999023 lies between attack's steps: the parameter holds its nearest value, and the
    // framework, seeing no change, would keep the stored text in a fresh instance only.
    const std::string text = R"(<VelmorSession version="4"><VelmorState><PARAM id="attack" value="7.999999023162842"/>)"
                             R"(<PARAM id="release" value="160.00001"/></VelmorState></VelmorSession>)";
    // The two instances differ before the restore: one stands at its defaults, the other has its
    // parameters moved to 0.37. If the saved text depended on what an instance held earlier, their
    // states would differ.
    VelmorProcessor fresh, moved;
    moveEveryParameter (moved);
    restore (fresh, text);
    restore (moved, text);

    EXPECT_EQ (textOf (stateOf (fresh)), textOf (stateOf (moved)));
    const auto saved = stateOf (fresh);
    // Second pass: a state that has been saved once must be a fixed point, so restoring it and
    // saving again gives the same text.
    restore (moved, saved);
    EXPECT_EQ (textOf (stateOf (moved)), textOf (saved));
}

TEST_F (ProcessorTest, aStateThatOmitsParametersSavesBackWithEveryParameterPinned)
{
    // Older and hand-made states name only some parameters; the rest take their defaults.
    VelmorProcessor processor;
    // Attack is missing from the state below, so this 40 must not survive the restore; the
    // parameter goes back to its default.
    setParameter (processor, "attack", 40.0f);
    // Depth is the one usable value here. Mix is named but holds a word, so its element must still
    // be saved with the number in force rather than with the word.
    restore (processor, R"(<VelmorSession version="4"><VelmorState><PARAM id="depth" value="15"/>)"
                        R"(<PARAM id="mix" value="word"/></VelmorState></VelmorSession>)");

    const auto saved = textOf (stateOf (processor));
    const auto root = juce::parseXML (saved);
    ASSERT_NE (root, nullptr);
    const auto* tree = root->getChildByName ("VelmorState");
    ASSERT_NE (tree, nullptr);

    // The saved tree must hold an element with a value for each id, including those the restored
    // state left out, and that value must equal the parameter in force. The attribute is read as a
    // double, hence the cast back to float.
    for (const auto* id : parameterIds)
    {
        const auto* param = tree->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        ASSERT_TRUE (param->hasAttribute ("value")) << id;
        EXPECT_EQ (static_cast<float> (param->getDoubleAttribute ("value")), getParameter (processor, id)) << id;
    }

    EXPECT_FLOAT_EQ (getParameter (processor, "depth"), 15.0f);

    // Reopened where the parameters start elsewhere, the project sounds the same.
    VelmorProcessor reopened;
    // Starting from 0.37 instead of the defaults exposes an id missing from the saved text: its
    // result would then depend on the instance and not on the project.
    for (const auto* id : parameterIds)
        if (juce::String (id) != ids::listen)
            reopened.parameters.getParameter (id)->setValueNotifyingHost (0.37f);
    restore (reopened, saved);
    for (const auto* id : parameterIds)
        EXPECT_EQ (getParameter (reopened, id), getParameter (processor, id)) << id;
}

TEST_F (ProcessorTest, stateCallsFromAnotherThreadNeverWaitForTheMessageThread)
{
    // A host's worker saves and restores while the message thread (this one) waits for it.
    VelmorProcessor processor;
    setParameter (processor, "depth", 17.0f);
    const auto good = stateOf (processor);

    // The task holds references to locals of this test, which is sound because the worker is
    // joined before they go out of scope. The returned state carries the result back through the
    // future.
    std::packaged_task<juce::MemoryBlock()> work ([&processor, &good]
    {
        processor.setStateInformation (good.getData(), static_cast<int> (good.getSize()));
        return stateOf (processor);
    });
    // The future must be taken before the task is moved into the thread, as the moved-from task no
    // longer has a shared state.
    auto result = work.get_future();
    std::thread worker (std::move (work));

    // This thread is the message thread and dispatches nothing while it blocks here. A state call
    // that posted to it and waited for an answer would therefore still be stuck when the 20
    // seconds run out.
    const bool finished = result.wait_for (std::chrono::seconds (20)) == std::future_status::ready;

    // Dispatching in slices of 50 ms delivers whatever the worker waits for; without it the join
    // below would hang. The flag was taken beforehand, so a worker that gets through late still
    // fails the test.
    if (! finished) // let a waiting worker through, so that the test can end
        while (result.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Joined before the checks, because destroying a thread that is still joinable ends the whole
    // program.
    worker.join();
    EXPECT_TRUE (finished) << "a state call waited for the blocked message thread";
    EXPECT_EQ (textOf (result.get()), textOf (good));
}

TEST_F (ProcessorTest, learnedKeyLevelsSurviveASaveBeforeAnyAudio)
{
    VelmorProcessor processor;
    restore (processor, R"(<VelmorSession version="4"><Key autoStart="-42.0" autoRange="18.0" held="0.25"/></VelmorSession>)");

    // Opened and saved again without playing: the levels still wait for the audio thread.
    const auto text = textOf (stateOf (processor));
    // No block has run since the restore, so the engine's audio side has not taken the levels over
    // yet. Saving must write out the waiting values, or opening and saving a project would lose
    // them.
    EXPECT_NE (text.find (R"(<Key autoStart="-42.0" autoRange="18.0" held="0.25"/>)"), std::string::npos) << text;

    // A later state without learned levels replaces them: nothing is learned afterwards.
    restore (processor, R"(<VelmorSession version="4"><UI scale="1.0" page="0"/></VelmorSession>)");
    // The search stops at the element's name, so a Key element with other values would be found
    // too.
    EXPECT_EQ (textOf (stateOf (processor)).find ("<Key"), std::string::npos);
    // An absent Key element in the saved text is not enough: running a block shows that the levels
    // waiting from the first state were dropped and do not reach the engine late.
    runOneBlock (processor);
    EXPECT_FALSE (processor.engine.display.autoLearned.load());
}

// A range of 0 rejects the Key element as a whole. The held amount of 0.5 is a usable number by
// itself, yet it must not be applied either.
TEST_F (ProcessorTest, storedKeyLevelsWithoutARangeRestoreNothing)
{
    VelmorProcessor processor;
    restore (processor, R"(<VelmorSession version="4"><Key autoStart="-42.0" autoRange="0.0" held="0.5"/></VelmorSession>)");
    runOneBlock (processor);
    EXPECT_FALSE (processor.engine.display.autoLearned.load());
    EXPECT_EQ (processor.engine.display.heldAmount.load(), 0.0f);
}

TEST_F (ProcessorTest, aRestoredInstanceListensToItsOutputAndResetsItsHistory)
{
    VelmorProcessor processor;
    setParameter (processor, "depth", 3.0f);
    processor.history.push();
    // With fewer than two entries, the later check that the restore leaves a single one would
    // prove nothing.
    ASSERT_EQ (processor.history.getNumEntries(), 2);

    // The state asks for listen 2, names an id the processor does not know and leaves depth out,
    // so one restore covers the forced reset to Output, the dropped id and the return to the
    // default of 9.
    restore (processor, R"(<VelmorSession version="4"><VelmorState><PARAM id="listen" value="2.0"/><PARAM id="bogus" value="1.0"/></VelmorState></VelmorSession>)");
    EXPECT_EQ (getParameter (processor, "listen"), 0.0f);
    EXPECT_EQ (getParameter (processor, "depth"), 9.0f) << "the framework resets a parameter the state lacks";
    EXPECT_EQ (processor.history.getNumEntries(), 1);
    EXPECT_EQ (textOf (stateOf (processor)).find ("bogus"), std::string::npos) << "unknown ids are dropped";
}

//==============================================================================
struct UiCase
{
    // Becomes part of the test's name through the lambda at the end of the suite, so it must be
    // unique there and hold only letters, digits and underscores. The other case structs use their
    // names the same way.
    const char* name;
    const char* ui; // the "UI" element, or empty for none
    float scale;
    int page;
};

class StoredUi : public ProcessorTest, public ::testing::WithParamInterface<UiCase>
{
};

// Scale is held within 0.6 to 2 and page within -1 to 4, so a scale of 9 gives 2 and a page of -5
// gives -1. A UI element without a scale gives 1.0, while a scale that is not finite, or no UI
// element at all, keeps the old one.
TEST_P (StoredUi, scaleAndPageAreClampedAndOldPanelsMapToPages)
{
    const auto& c = GetParam();
    VelmorProcessor processor;
    // 1.5 and 2 mark the values the instance held before. A case that expects them shows that
    // nothing was applied, and one that expects scale 1.0 shows the default being set.
    processor.windowScale = 1.5f;
    processor.page = 2;
    restore (processor, std::string (R"(<VelmorSession version="4">)") + c.ui + "</VelmorSession>");
    EXPECT_FLOAT_EQ (processor.windowScale.load(), c.scale);
    EXPECT_EQ (processor.page.load(), c.page);
}

// An old panel number is used only where page is absent: panel 5 becomes page 4 and panel 4
// becomes page 3, but panel 2 stays page 2. The page 1e300 is finite yet far beyond an int, so it
// has to be limited before it is converted.
INSTANTIATE_TEST_SUITE_P (Session, StoredUi,
                          ::testing::Values (UiCase { "scaleAndPage", R"(<UI scale="1.3" page="1"/>)", 1.3f, 1 },
                                             UiCase { "panel5IsPage4", R"(<UI panel="5"/>)", 1.0f, 4 },
                                             UiCase { "panel4IsPage3", R"(<UI scale="1.1" panel="4"/>)", 1.1f, 3 },
                                             UiCase { "panel2IsPage2", R"(<UI panel="2"/>)", 1.0f, 2 },
                                             UiCase { "pageWinsOverPanel", R"(<UI page="3" panel="5"/>)", 1.0f, 3 },
                                             UiCase { "page7IsPage4", R"(<UI page="7"/>)", 1.0f, 4 },
                                             UiCase { "negativePageIsNone", R"(<UI page="-5"/>)", 1.0f, -1 },
                                             UiCase { "hugeScaleIsTwo", R"(<UI scale="9" page="0"/>)", 2.0f, 0 },
                                             UiCase { "tinyScaleIsPointSix", R"(<UI scale="0.1" page="0"/>)", 0.6f, 0 },
                                             UiCase { "hugePageIsFour", R"(<UI page="1e300"/>)", 1.0f, 4 },
                                             UiCase { "notANumberKeepsBoth", R"(<UI scale="nan" page="nan"/>)", 1.5f, 2 },
                                             UiCase { "infinityKeepsBoth", R"(<UI scale="inf" page="-inf"/>)", 1.5f, 2 },
                                             UiCase { "noUiKeepsBoth", "", 1.5f, 2 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct MigrationCase
{
    const char* name;
    const char* state;
    // Names just the parameters the case is about. Several are absent from the stored text, which
    // is how the defaults filled in for old versions are checked.
    std::map<std::string, float> parameters; // expected afterwards
};

class Migration : public ProcessorTest, public ::testing::WithParamInterface<MigrationCase>
{
};

TEST_P (Migration, olderParameterTreesAreBroughtUpToDate)
{
    const auto& c = GetParam();
    VelmorProcessor processor;
    setParameter (processor, "attack", 20.0f); // named by no fixture: the framework resets it
    restore (processor, c.state);

    for (const auto& [id, value] : c.parameters)
        EXPECT_NEAR (getParameter (processor, id.c_str()), value, 1e-4f) << id;
    EXPECT_NEAR (getParameter (processor, "attack"), 8.0f, 1e-4f);
}

// Versions 1 to 3 come back with autotime off, and what they lack is filled with depth 12, bias 0
// and sibilance 0; version 4 gets depth 9 and bias 100 instead. Autosens is switched off for
// version 1 alone. Stored values of depth, bias and sibilance win over the fill-ins, as with depth
// 5 in the second case.
INSTANTIATE_TEST_SUITE_P (
    Session, Migration,
    ::testing::Values (
        MigrationCase { "bareParameterTreeIsVersion1",
                        R"(<VelmorState><PARAM id="threshold" value="-40.0"/><PARAM id="margin" value="3.0"/>)"
                        R"(<PARAM id="method" value="2.0"/><PARAM id="autosens" value="1.0"/>)"
                        R"(<PARAM id="autotime" value="1.0"/><PARAM id="listen" value="2.0"/></VelmorState>)",
                        { { "threshold", -40.0f }, { "autosens", 0.0f }, { "autotime", 0.0f }, { "depth", 12.0f },
                          { "bias", 0.0f }, { "sibilance", 0.0f }, { "listen", 0.0f } } },
        MigrationCase { "sessionWithoutVersionIsVersion1",
                        R"(<VelmorSession><VelmorState><PARAM id="autosens" value="1.0"/><PARAM id="depth" value="5.0"/></VelmorState></VelmorSession>)",
                        { { "autosens", 0.0f }, { "autotime", 0.0f }, { "depth", 5.0f }, { "bias", 0.0f } } },
        MigrationCase { "version2KeepsAutomaticSensitivity",
                        R"(<VelmorSession version="2"><VelmorState><PARAM id="autosens" value="1.0"/>)"
                        R"(<PARAM id="autotime" value="1.0"/><PARAM id="sibilance" value="70.0"/></VelmorState></VelmorSession>)",
                        { { "autosens", 1.0f }, { "autotime", 0.0f }, { "depth", 12.0f }, { "bias", 0.0f },
                          { "sibilance", 70.0f } } },
        MigrationCase { "version3LikeVersion2",
                        R"(<VelmorSession version="3"><VelmorState><PARAM id="autotime" value="1.0"/><PARAM id="bias" value="50.0"/></VelmorState></VelmorSession>)",
                        { { "autotime", 0.0f }, { "depth", 12.0f }, { "bias", 50.0f }, { "sibilance", 0.0f } } },
        MigrationCase { "version4IsTakenAsItIs",
                        R"(<VelmorSession version="4"><VelmorState><PARAM id="autotime" value="1.0"/><PARAM id="autosens" value="0.0"/></VelmorState></VelmorSession>)",
                        { { "autotime", 1.0f }, { "autosens", 0.0f }, { "depth", 9.0f }, { "bias", 100.0f } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (ProcessorTest, soundsStoredByOlderVersionsAreMigratedToo)
{
    VelmorProcessor processor;
    // The version stands on the session's root but governs the sounds nested in the preset and in
    // both slots, so the migration has to reach all three of them.
    restore (processor, R"(<VelmorSession version="2"><Preset name="Old"><Sound autotime="1.0" depth="6.0"/></Preset>)"
                        R"(<AB active="1"><Slot index="0"><Sound autotime="1.0"/></Slot><Slot index="1"><Sound sibilance="70.0"/></Slot></AB>)"
                        R"(</VelmorSession>)");
    EXPECT_EQ (processor.presets.currentName, "Old");
    const auto& loaded = processor.presets.loadedSound;
    EXPECT_EQ (valueIn (loaded, "autotime"), 0.0);
    EXPECT_EQ (valueIn (loaded, "depth"), 6.0);
    EXPECT_EQ (valueIn (loaded, "sibilance"), 0.0);

    EXPECT_EQ (processor.abSlots.getActive(), 1);
    const auto a = processor.abSlots.getSound (0);
    EXPECT_EQ (valueIn (a, "autotime"), 0.0);
    // Slot A stored no depth, so it gets the 12 that belongs to version 2, whereas the preset's
    // own depth of 6 is kept above.
    EXPECT_EQ (valueIn (a, "depth"), 12.0);
    EXPECT_EQ (valueIn (processor.abSlots.getSound (1), "sibilance"), 70.0);
}

//==============================================================================
TEST_F (ProcessorTest, valuesThatAreNoFiniteNumbersAreSkippedAndHugeOnesClamped)
{
    VelmorProcessor processor;
    // These starting values tell a skipped value from a reset one. Depth, for example, would go
    // back to 9 if its "nan" were treated like a missing element, but it has to stay at 3.
    setParameter (processor, "depth", 3.0f);
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "release", 400.0f);
    setParameter (processor, "mix", 50.0f);
    processor.windowScale = 1.5f;
    processor.page = 2;

    restore (processor, R"(<VelmorSession version="4"><VelmorState><PARAM id="depth" value="nan"/>)"
                        R"(<PARAM id="threshold" value="inf"/><PARAM id="release" value="-inf"/>)"
                        R"(<PARAM id="attack" value="1e300"/><PARAM id="hold" value="-1e300"/><PARAM id="mix" value="loud"/></VelmorState>)"
                        R"(<Preset name="N"><Sound depth="nan" target="90.0" tails="loud"/></Preset>)"
                        R"(<AB active="0"><Slot index="1"><Sound depth="inf" mix="50.0"/></Slot></AB>)"
                        R"(<UI scale="nan" page="inf"/><Key autoStart="nan" autoRange="18.0" held="0.5"/></VelmorSession>)");

    EXPECT_EQ (getParameter (processor, "depth"), 3.0f);
    EXPECT_EQ (getParameter (processor, "threshold"), -30.0f);
    EXPECT_EQ (getParameter (processor, "release"), 400.0f);
    EXPECT_EQ (getParameter (processor, "mix"), 50.0f) << "a word is no number (the framework would read 0)";
    // 1e300 is a finite double but overflows a float, so the limit must be applied before
    // narrowing. Attack then lands on its upper end, 250, and hold on its lower end, 0.
    EXPECT_EQ (getParameter (processor, "attack"), 250.0f) << "a huge number is clamped, not infinite";
    EXPECT_EQ (getParameter (processor, "hold"), 0.0f);
    for (const auto* id : parameterIds)
        EXPECT_TRUE (std::isfinite (getParameter (processor, id))) << id;

    // Inside a sound, an unusable value is left out of the tree instead of falling back to an
    // earlier one, and its usable neighbours such as target are kept.
    EXPECT_FALSE (processor.presets.loadedSound.hasProperty ("depth"));
    EXPECT_FALSE (processor.presets.loadedSound.hasProperty ("tails"));
    EXPECT_EQ (valueIn (processor.presets.loadedSound, "target"), 90.0);
    EXPECT_FALSE (processor.abSlots.getSound (1).hasProperty ("depth"));
    EXPECT_EQ (valueIn (processor.abSlots.getSound (1), "mix"), 50.0);
    EXPECT_FLOAT_EQ (processor.windowScale.load(), 1.5f);
    EXPECT_EQ (processor.page.load(), 2);

    // One bad number rejects the whole Key element: autoStart is "nan", so the finite range and
    // held amount beside it are not learned either.
    runOneBlock (processor);
    EXPECT_FALSE (processor.engine.display.autoLearned.load());
}

//==============================================================================
struct DamagedCase
{
    const char* name;
    // Gets the state the test's own instance has just saved, so a case can damage one detail and
    // leave the rest valid. Cases that need unrelated content ignore the argument.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> make;
    bool refused = true; // false: read, with every damaged value skipped
};

class DamagedChunk : public ProcessorTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P (DamagedChunk, isRefusedAndLeavesTheInstanceAsItWas)
{
    VelmorProcessor processor;
    moveEveryParameter (processor);
    processor.presets.currentName = "Before";
    processor.abSlots.select (1);
    processor.windowScale = 1.5f;
    processor.page = 2;
    // Leaves learned levels waiting in the engine, so that the saved state contains a Key element
    // for the cases to damage. It comes before the depth change and the history push because a
    // restore resets the history.
    restore (processor, R"(<VelmorSession version="4"><Key autoStart="-42.0" autoRange="18.0" held="0.25"/></VelmorSession>)");
    setParameter (processor, "depth", 20.0f);
    processor.history.push();
    // Taken after the last change, since it serves both as the raw material for the damage and as
    // the expected result.
    const auto before = stateOf (processor);
    const int entries = processor.history.getNumEntries();

    const auto damaged = GetParam().make (before);
    {
        // The inner braces end the watch right after the restore, so saving and comparing are not
        // covered by it.
        const StallWatch watch (std::string ("restoring the chunk with ") + GetParam().name);
        processor.setStateInformation (damaged.getData(), static_cast<int> (damaged.getSize()));
    }

    // Holds for chunks that are read as well: a skipped value leaves the instance's own value
    // standing, so the saved text is the same as before.
    EXPECT_EQ (textOf (stateOf (processor)), textOf (before));
    // A chunk that is read resets the history even when its values are skipped, so the number of
    // entries is compared for refused chunks alone.
    if (GetParam().refused)
    {
        EXPECT_EQ (processor.history.getNumEntries(), entries) << "a refused chunk does not even reset the history";
    }
}

namespace
{
// Overwrites one 32-bit header word: offset 0 is the magic number and offset 4 the length of the
// text. The chunk is taken by value, so the caller's good state is not altered.
[[nodiscard]] juce::MemoryBlock withWord (juce::MemoryBlock chunk, std::size_t at, std::uint32_t word)
{
    word = juce::ByteOrder::swapIfBigEndian (word); // the chunk's words are little-endian
    std::memcpy (static_cast<char*> (chunk.getData()) + at, &word, sizeof (word));
    return chunk;
}

// Puts the element inside itself, so a depth of 2 gives two opening tags followed by two closing
// ones. The result is well-formed at whatever depth is asked for.
[[nodiscard]] std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<VelmorSession>";
    for (int i = 0; i < depth; ++i)
        text += "</VelmorSession>";
    return text;
}
} // namespace

// The first cases damage the header or the size, the later ones the text behind a correct header.
// A good chunk is 9 bytes longer than its text, so writing the chunk's size as the length claims 8
// bytes beyond its end. Cases ending in false are read and have their bad values skipped.
INSTANTIATE_TEST_SUITE_P (
    Session, DamagedChunk,
    ::testing::Values (
        DamagedCase { "empty", [] (const auto&) { return juce::MemoryBlock(); } },
        DamagedCase { "headerOnly", [] (const auto& good) { return juce::MemoryBlock (good.getData(), 8); } },
        DamagedCase { "badMagic", [] (const auto& good) { return withWord (good, 0, 0x21334356); } },
        DamagedCase { "zeroLength", [] (const auto& good) { return withWord (good, 4, 0); } },
        DamagedCase { "lengthBeyondTheData",
                      [] (const auto& good) { return withWord (good, 4, static_cast<std::uint32_t> (good.getSize())); } },
        DamagedCase { "negativeLength", [] (const auto& good) { return withWord (good, 4, 0xffffffffu); } },
        DamagedCase { "truncated", [] (const auto& good) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
        DamagedCase { "textCutShort",
                      [] (const auto& good)
                      {
                          // Wrapping the shortened text again gives it a matching length, so the
                          // header is right and it is the broken XML that must be noticed. The
                          // truncated case above keeps the old length instead.
                          auto text = textOf (good);
                          return chunkOfText (text.substr (0, text.size() - 20));
                      } },
        DamagedCase { "huge",
                      [] (const auto&)
                      {
                          // The text is well-formed and its scale and page are acceptable; what
                          // sets it apart is the 300000 characters of padding.
                          return chunkOfText (R"(<VelmorSession version="4"><UI scale="1.0" page="0" pad=")"
                                              + std::string (300000, 'x') + R"("/></VelmorSession>)");
                      } },
        DamagedCase { "deepNesting", [] (const auto&) { return chunkOfText (nested (5000)); } },
        DamagedCase { "wrongRoot",
                      [] (const auto&) { return chunkOfText (R"(<OtherEffect><UI scale="1.0" page="0"/></OtherEffect>)"); } },
        DamagedCase { "binaryJunk",
                      [] (const auto&)
                      {
                          // The fixed seed gives the same bytes in each run, and the standard
                          // defines this generator's sequence exactly, so a failure can be
                          // repeated on another platform.
                          std::minstd_rand random (3);
                          std::string junk (400, '\0');
                          for (auto& ch : junk)
                              ch = static_cast<char> (random() & 0xff);
                          return chunkOfText (junk);
                      } },
        DamagedCase { "plainText", [] (const auto&) { return chunkOfText ("hello, host"); } },
        DamagedCase { "entityDeclarations",
                      [] (const auto&)
                      {
                          return chunkOfText (R"(<!DOCTYPE VelmorSession [<!ENTITY a "aaaaaaaaaa">]>)"
                                              R"(<VelmorSession version="4"><Preset name="&a;"/></VelmorSession>)");
                      } },
        DamagedCase { "valuesThatAreNoNumbers",
                      [] (const auto& good)
                      {
                          // Every parameter, the scale, the page and the key levels: "nan", "inf" or a word.
                          auto text = textOf (good);
                          // Ids are split by first letter so that both kinds of bad value occur:
                          // depth becomes "nan" and release becomes "loud". The raw strings need
                          // the re delimiter because the pattern itself contains a parenthesis
                          // followed by a quote, which would end a plain one.
                          text = std::regex_replace (text, std::regex (R"re((PARAM id="[a-m][^"]*" value=)"[^"]*")re"), R"re($1"nan")re");
                          text = std::regex_replace (text, std::regex (R"re((PARAM id="[n-z][^"]*" value=)"[^"]*")re"), R"re($1"loud")re");
                          text = std::regex_replace (text, std::regex (R"(scale="[^"]*")"), R"(scale="inf")");
                          text = std::regex_replace (text, std::regex (R"(page="[^"]*")"), R"(page="-inf")");
                          // Spoiling the start is enough to reject the key levels as a whole, so
                          // the ones already waiting in the engine must remain.
                          text = std::regex_replace (text, std::regex (R"(autoStart="[^"]*")"), R"(autoStart="nan")");
                          return chunkOfText (text);
                      },
                      false },
        DamagedCase { "unclosedElement",
                      [] (const auto&) { return chunkOfText (R"(<VelmorSession version="4"><UI scale="1.0")"); } },
        DamagedCase { "nestingBehindOverlongLessThan",
                      [] (const auto&)
                      {
                          std::string text = R"(<VelmorSession version="4">)";
                          // The bytes C0 BC are an overlong UTF-8 form of the less-than sign: the
                          // low six bits of BC are 3C. A lenient decoder would see 60000 nested
                          // elements where a plain byte search finds none. The literal is split
                          // because the letter a is a hex digit and would be read as part of the
                          // escape.
                          for (int i = 0; i < 60000; ++i)
                              text += "\xc0\xbc" "a>";
                          return chunkOfText (text + "</VelmorSession>");
                      } },
        DamagedCase { "surrogateInAName",
                      [] (const auto& good)
                      { return chunkOfText (std::regex_replace (textOf (good), std::regex (R"(name="[^"]*")"), "name=\"\xed\xb0\x80\"")); } },
        DamagedCase { "strayContinuationByte",
                      [] (const auto& good) { return chunkOfText (std::regex_replace (textOf (good), std::regex ("<UI "), "<UI \x9f ")); } },
        DamagedCase { "repeatedParameterValue",
                      [] (const auto& good)
                      {
                          // XML forbids repeating an attribute in one element. The second value
                          // equals the depth already in force, so a reader that took the last one
                          // would leave the saved text unchanged; the history count is what shows
                          // the refusal.
                          return chunkOfText (std::regex_replace (textOf (good), std::regex (R"re(PARAM id="depth" value="[^"]*")re"),
                                                                  R"re(PARAM id="depth" value="3" value="20")re"));
                      } },
        DamagedCase { "repeatedBypassValue",
                      [] (const auto& good)
                      {
                          return chunkOfText (std::regex_replace (textOf (good), std::regex (R"re(PARAM id="bypass" value="[^"]*")re"),
                                                                  R"re(PARAM id="bypass" value="0.0" value="9.0")re"));
                      } },
        DamagedCase { "repeatedValueInAnABSound",
                      [] (const auto& good)
                      { return chunkOfText (std::regex_replace (textOf (good), std::regex ("<Sound "), R"(<Sound depth="3" )")); } },
        DamagedCase { "processingInstructionBeforeText",
                      [] (const auto&) { return chunkOfText (R"(<VelmorSession version="4"><?x?>y</VelmorSession>)"); } },
        DamagedCase { "processingInstructionsAmongTheParameters",
                      [] (const auto& good)
                      { return chunkOfText (std::regex_replace (textOf (good), std::regex ("<PARAM "), "<?v?> <PARAM ")); } },
        DamagedCase { "binaryValuesInTheSounds",
                      [] (const auto& good)
                      {
                          // JUCE reads an attribute with the base64: prefix as binary data whose
                          // leading number is its size, so these few characters ask for a million
                          // bytes.
                          return chunkOfText (std::regex_replace (textOf (good), std::regex ("<Sound "),
                                                                  R"(<Sound base64:depth="1000000." )"));
                      } },
        DamagedCase { "binaryValueOfNegativeSize",
                      [] (const auto&)
                      { return chunkOfText (R"(<VelmorSession version="4"><UI scale="1.0" page="0" base64:pad="-1."/></VelmorSession>)"); } },
        DamagedCase { "binaryValueBesideItsPlainOne",
                      [] (const auto& good)
                      {
                          // With the prefix removed, the binary attribute has the same name as the
                          // plain value beside it, so the two compete for one property of the
                          // parameter.
                          return chunkOfText (std::regex_replace (textOf (good), std::regex (R"re((PARAM id="depth" value="[^"]*")/>)re"),
                                                                  R"re($1 base64:value="1.AA"/>)re"));
                      } },
        DamagedCase { "exponentsThatWrap",
                      [] (const auto& good)
                      {
                          // Each would wrap round to a value in range: 2e1, 1.2e0, 5e1.
                          auto text = textOf (good);
                          // 4294967297 is 2^32 + 1, which a 32-bit exponent would wrap to 1,
                          // turning the value into a plausible 20. Read correctly it is beyond a
                          // double's range and has to be skipped.
                          text = std::regex_replace (text, std::regex (R"re((PARAM id="[^"]*" value=)"[^"]*")re"), R"re($1"2e4294967297")re");
                          text = std::regex_replace (text, std::regex (R"(scale="[^"]*")"), R"(scale="1.2e4294967296")");
                          // Here the exponent -4294967295 would wrap to 1 and give a range of 50.
                          // Read correctly the value underflows to zero, and a range of zero
                          // restores no levels.
                          text = std::regex_replace (text, std::regex (R"(autoRange="[^"]*")"), R"(autoRange="5e-4294967295")");
                          return chunkOfText (text);
                      },
                      false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (ProcessorTest, aNullChunkChangesNothing)
{
    VelmorProcessor processor;
    // Moved off its default so that a reset would show in the comparison as well as a changed
    // value.
    processor.windowScale = 1.5f;
    const auto before = stateOf (processor);
    // The two calls cover the arguments separately: a null pointer with a plausible size, then a
    // valid pointer with a negative size, which would turn into a huge length if converted to an
    // unsigned type.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (before.getData(), -5);
    EXPECT_TRUE (stateOf (processor) == before);
}
} // namespace velmor::testing
