// The editor embedded the way Linux hosts embed it: Velmor.vst3's view attached to a plain X11
// window of a host that holds its own keyboard and takes it back on every press (see
// EmbeddingHost.h), driven with xdotool's real pointer and keys. Every result is read through
// what the host sees: the controller's values and edits, the keys that reached the host, the
// component's state, the preset files and the start file.
#include "tests/host/embed/EmbeddingHost.h"
#include "tests/host/VirtualDisplay.h"
#include "tests/host/e2e/EditorSession.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::host::embed
{
namespace
{
// Design coordinates (the editor lays itself out in 1120 x 720) of a new instance's editor.
const juce::Point<float> mixValue { 838.0f, 615.0f };
const juce::Point<float> outputValue { 930.0f, 615.0f };
const juce::Point<float> outputFace { 930.0f, 552.0f };
const juce::Point<float> ringValue { 560.0f, 560.0f };
const juce::Point<float> lowLimitValue { 402.0f, 400.0f };
const juce::Point<float> bypassButton { 1011.0f, 32.0f };
const juce::Point<float> nextPreset { 607.0f, 37.0f };
const juce::Point<float> presetBox { 560.0f, 31.0f };
const juce::Point<float> settingsButton { 1082.0f, 32.0f };
const juce::Point<float> undoButton { 177.0f, 32.0f };
const juce::Point<float> redoButton { 211.0f, 32.0f };
const juce::Point<float> picture { 700.0f, 330.0f };

// The menus' rows (the look and feel's sizes): a border of 6, section headers of 30, items of
// 28 and separators of 11 pixels.
constexpr int menuBorder = 6, headerRow = 30, itemRow = 28, separatorRow = 11;


#define EMBEDDED_PRECONDITIONS()                                                              \
    if (! hostDisplay().isRunning())                                                          \
        GTEST_SKIP() << "no virtual X server: " << hostDisplay().failure();                  \
    if (const auto missing = e2e::missingTools(); missing.isNotEmpty())                       \
        GTEST_SKIP() << missing;

double storedParameter (EmbeddingHost& host, const juce::String& id)
{
    const auto session = host.stored();
    if (session != nullptr)
        if (const auto* parameters = session->getChildByName ("VelmorState"))
            for (const auto* p : parameters->getChildWithTagNameIterator ("PARAM"))
                if (p->getStringAttribute ("id") == id)
                    return p->getDoubleAttribute ("value");
    return std::nan ("");
}

juce::String storedPresetName (EmbeddingHost& host)
{
    const auto session = host.stored();
    const auto* preset = session != nullptr ? session->getChildByName ("Preset") : nullptr;
    return preset != nullptr ? preset->getStringAttribute ("name") : juce::String ("(none)");
}

double storedScale (EmbeddingHost& host)
{
    const auto session = host.stored();
    const auto* ui = session != nullptr ? session->getChildByName ("UI") : nullptr;
    return ui != nullptr ? ui->getDoubleAttribute ("scale", -1.0) : -1.0;
}

juce::File startFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmor/Start.xml");
}

struct TypedCase
{
    const char* field;
    juce::Point<float> value;
    juce::Point<float> insideTheFieldsEnd; // a point in the open field, right of its text
    const char* first;                     // typed before a click inside the field, then the rest
    const char* rest;
    const char* id;
    double expected; // real units, as the host stores them
};

TEST (HostEditorEmbedded, valuesTypedIntoAKnobTheRingAndALimitReachTheHostAndTheKeyboardGoesBack)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());
    ASSERT_TRUE (host.hostHasKeyboardFocus());

    // A click inside the open field (which makes the host take the X focus and the plug-in
    // take it back) leaves it open, with what was typed.
    for (const auto& c : { TypedCase { "knob", mixValue, { 874.0f, 615.0f }, "6", "5", "mix", 65.0 },
                           TypedCase { "ring", ringValue, { 600.0f, 560.0f }, "6", "5", "target", 65.0 },
                           TypedCase { "limit", lowLimitValue, { 438.0f, 400.0f }, "6", "50", "focuslo", 650.0 } })
    {
        SCOPED_TRACE (c.field);
        ASSERT_TRUE (host.doubleClick (c.value));
        EXPECT_FALSE (host.hostHasKeyboardFocus()) << "the open field has no keyboard";
        ASSERT_TRUE (host.type (c.first));
        ASSERT_TRUE (host.click (c.insideTheFieldsEnd));
        ASSERT_TRUE (host.type (c.rest));
        EXPECT_TRUE (host.screenshot (juce::String ("embedded-typing-") + c.field));
        ASSERT_TRUE (host.key ("Return", 500));
        EXPECT_NEAR (storedParameter (host, c.id), c.expected, 0.5) << host.text (c.id);
        EXPECT_TRUE (host.hostHasKeyboardFocus()) << "the keyboard stayed with the plug-in after the field closed";
    }
    EXPECT_EQ (host.keysReachingTheHost(), 0) << "typed keys went to the host";
}

TEST (HostEditorEmbedded, returnAfterAClickOnAHeaderButtonChangesNothingAndTheHostKeepsItsKeys)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());

    ASSERT_TRUE (host.click (bypassButton));
    ASSERT_EQ (host.value ("bypass"), 1.0) << "the click did not bypass";
    ASSERT_TRUE (host.click (nextPreset, 500));
    const auto preset = storedPresetName (host);
    ASSERT_NE (preset, "Default") << "the click did not step to the next preset";

    const int before = host.keysReachingTheHost();
    ASSERT_TRUE (host.key ("Return space Return", 500));
    EXPECT_EQ (host.value ("bypass"), 1.0) << "Return reached the bypass button";
    EXPECT_EQ (storedPresetName (host), preset) << "Return reached the next-preset button";
    EXPECT_TRUE (host.hostHasKeyboardFocus());
    EXPECT_EQ (host.keysReachingTheHost() - before, 3) << "the host's keys (Return, space) were taken";
}

TEST (HostEditorEmbedded, theSaveOverlayChosenWithTheMouseTakesTheNameAndEscapeClosesIt)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());
    const auto presets = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Velmor/Presets");
    const auto saved = presets.getChildFile ("Embedded name.velmor");
    const auto stray = presets.getChildFile ("x.velmor");

    // A new user's preset menu has two columns; the right one holds two sections of three
    // factory presets ("Instruments & stereo", "Mix & creative"), a separator, then "Save
    // preset...".
    const auto chooseSavePreset = [&host]
    {
        ASSERT_TRUE (host.click (presetBox, 600));
        const auto menu = host.newestPopup();
        ASSERT_FALSE (menu.isEmpty()) << "no preset menu";
        const int row = menuBorder + 2 * (headerRow + 3 * itemRow) + separatorRow + itemRow / 2;
        ASSERT_TRUE (host.clickOnScreen ({ menu.getRight() - 100, menu.getY() + row }, 600));
    };

    chooseSavePreset();
    EXPECT_FALSE (host.hostHasKeyboardFocus()) << "the name field has no keyboard";
    ASSERT_TRUE (host.key ("ctrl+a"));
    ASSERT_TRUE (host.type ("Embedded name"));
    ASSERT_TRUE (host.screenshot ("embedded-save-overlay"));
    ASSERT_TRUE (host.key ("Return", 600));
    EXPECT_TRUE (saved.existsAsFile()) << saved.getFullPathName();
    EXPECT_EQ (storedPresetName (host), "Embedded name");
    EXPECT_TRUE (host.hostHasKeyboardFocus()) << "the keyboard stayed with the plug-in after the overlay closed";

    // Escape closes the overlay: what is typed afterwards saves nothing.
    chooseSavePreset();
    ASSERT_TRUE (host.key ("Escape", 500));
    ASSERT_TRUE (host.type ("x"));
    ASSERT_TRUE (host.key ("Return", 500));
    EXPECT_FALSE (stray.existsAsFile()) << "Escape left the overlay open";
    EXPECT_EQ (storedPresetName (host), "Embedded name");
}

TEST (HostEditorEmbedded, aPressElsewhereCommitsTheTypedValueOnceAsItsOwnUndoEntryAndClosingCommitsToo)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());
    const auto outputBefore = storedParameter (host, "output");

    // Typed, not confirmed: a press on another knob commits it before that knob's own drag.
    ASSERT_TRUE (host.doubleClick (mixValue));
    ASSERT_TRUE (host.type ("42"));
    const int editsBefore = host.editsOf ("mix");
    ASSERT_TRUE (host.click (outputFace, 600));
    EXPECT_DOUBLE_EQ (storedParameter (host, "mix"), 42.0);
    EXPECT_EQ (host.editsOf ("mix") - editsBefore, 3) << "not one gesture (begin, value, end)";
    EXPECT_DOUBLE_EQ (storedParameter (host, "output"), outputBefore) << "the press did more than commit";

    // A press on the picture commits too, and each value is an undo entry of its own.
    ASSERT_TRUE (host.doubleClick (outputValue));
    ASSERT_TRUE (host.type ("-3"));
    ASSERT_TRUE (host.click (picture, 600));
    EXPECT_DOUBLE_EQ (storedParameter (host, "output"), -3.0);
    ASSERT_TRUE (host.click (undoButton, 500));
    EXPECT_DOUBLE_EQ (storedParameter (host, "output"), outputBefore);
    EXPECT_DOUBLE_EQ (storedParameter (host, "mix"), 42.0);
    ASSERT_TRUE (host.click (undoButton, 500));
    EXPECT_DOUBLE_EQ (storedParameter (host, "mix"), 100.0);
    ASSERT_TRUE (host.click (redoButton, 500));
    ASSERT_TRUE (host.click (redoButton, 500));
    EXPECT_DOUBLE_EQ (storedParameter (host, "mix"), 42.0);
    EXPECT_DOUBLE_EQ (storedParameter (host, "output"), -3.0);

    // A value typed when the host closes the window is kept.
    ASSERT_TRUE (host.doubleClick (mixValue));
    ASSERT_TRUE (host.type ("55"));
    host.closeEditor();
    EXPECT_DOUBLE_EQ (storedParameter (host, "mix"), 55.0);
}

TEST (HostEditorEmbedded, aScaleTheHostRefusedIsNeitherStoredNorShown)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());
    host.setRefusesResizes (true);

    // 75 % from the settings menu: the first row under the section header.
    ASSERT_TRUE (host.click (settingsButton, 600));
    const auto menu = host.newestPopup();
    ASSERT_FALSE (menu.isEmpty()) << "no settings menu";
    ASSERT_TRUE (host.clickOnScreen ({ menu.getCentreX(), menu.getY() + menuBorder + headerRow + itemRow / 2 }, 1000));

    EXPECT_EQ (host.windowBounds().getWidth(), 1120);
    EXPECT_NEAR (storedScale (host), 1.0, 0.002) << "the host stores a scale its window never took";
    EXPECT_TRUE (host.screenshot ("embedded-scale-refused"));
    const auto start = juce::parseXML (startFile());
    EXPECT_TRUE (start == nullptr || std::abs (start->getDoubleAttribute ("windowScale", 1.0) - 1.0) < 0.002)
        << "the start file took a scale the window never took";
    host.closeEditor();
    const auto closed = juce::parseXML (startFile());
    EXPECT_TRUE (closed == nullptr || std::abs (closed->getDoubleAttribute ("windowScale", 1.0) - 1.0) < 0.002);
}

TEST (HostEditorEmbedded, aSizeTheHostSetsOutsideTheLimitsNeverGivesAScaleOutside06To2)
{
    EMBEDDED_PRECONDITIONS()
    EmbeddingHost host;
    ASSERT_TRUE (host.ok()) << host.failure();
    ASSERT_TRUE (host.openEditor());
    for (const auto size : { juce::Point<int> (5000, 300), juce::Point<int> (1, 1), juce::Point<int> (3000, 2000) })
    {
        SCOPED_TRACE (size.toString());
        host.hostSetsSize (size.x, size.y);
        const auto scale = storedScale (host);
        EXPECT_GE (scale, 0.6);
        EXPECT_LE (scale, 2.0);
    }
    host.closeEditor();
    const auto start = juce::parseXML (startFile());
    if (start != nullptr)
    {
        EXPECT_GE (start->getDoubleAttribute ("windowScale", 1.0), 0.6);
        EXPECT_LE (start->getDoubleAttribute ("windowScale", 1.0), 2.0);
    }
}
} // namespace
} // namespace velmor::host::embed
