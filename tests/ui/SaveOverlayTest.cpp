// The save overlay: its card and controls, the selected start name, Return, Escape, Cancel and
// presses outside the card, and saving through the window into the preset folder: trimmed
// names, hostile names that must never leave the folder, and failures that keep what exists.
#include "tests/ui/HeaderTestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

#include "ui/PresetMenu.h"
#include "ui/SaveOverlay.h"

#include <vector>

namespace velmor::testing
{
namespace
{
using Rect = juce::Rectangle<int>;

/** A save overlay at the design size that records what it was asked to do. */
struct RecordingOverlay
{
    // The callbacks capture this, so a RecordingOverlay has to stay where it was built: a copy or
    // move would leave them writing into the old object.
    RecordingOverlay (const juce::String& name = "Vocal over pad")
        : overlay (name, [this] (const juce::String& n) { saved.add (n); }, [this] { ++closes; })
    {
        // Setting the size runs the layout at once. A card of 420 x 204 centred in 1120 x 720
        // starts at x (1120 - 420) / 2 = 350 and y (720 - 204) / 2 = 258.
        overlay.setBounds (0, 0, 1120, 720);
    }

    juce::StringArray saved;
    int closes = 0;
    // Declared after saved and closes, so that both exist before the overlay can call back and are
    // still there while it is destroyed.
    ui::SaveOverlay overlay;
};

class SaveOverlayTest : public ::testing::Test
{
protected:
    // Keeps the message manager alive for the whole test body; posted clicks and key commands need
    // it to be delivered.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (SaveOverlayTest, cardFieldAndButtonsSitCentredAtTheDesignSize)
{
    RecordingOverlay r;
    EXPECT_EQ (r.overlay.card, Rect (350, 258, 420, 204));
    // The field is inset 28 from both card sides: 350 + 28 = 378, and 420 - 2 * 28 = 364. The Save
    // button below ends on the same right edge, 638 + 104 = 742 = 378 + 364, with a gap of 10
    // between it and Cancel.
    EXPECT_EQ (r.overlay.nameField.getBounds(), Rect (378, 342, 364, 38));
    EXPECT_EQ (r.overlay.cancelButton.getBounds(), Rect (524, 398, 104, 34));
    EXPECT_EQ (r.overlay.saveButton.getBounds(), Rect (638, 398, 104, 34));
    EXPECT_EQ (r.overlay.saveButton.getButtonText(), "Save");
    EXPECT_EQ (r.overlay.cancelButton.getButtonText(), "Cancel");
    // A property that was not set reads as a void var, which converts to false, so a missing flag
    // fails here too.
    EXPECT_TRUE (static_cast<bool> (r.overlay.saveButton.getProperties()["primary"]));
}

TEST_F (SaveOverlayTest, startsWithTheCurrentNameSelected)
{
    RecordingOverlay r ("Snare through synths");
    r.overlay.setVisible (true);
    // setVisible does nothing when the component already has that state, so the hook is called
    // directly to make sure the selection is made.
    r.overlay.visibilityChanged();
    EXPECT_EQ (r.overlay.nameField.getText(), "Snare through synths");
    // The end of a Range is exclusive: the name has 20 characters, so 0 to 20 selects the whole of
    // it.
    EXPECT_EQ (r.overlay.nameField.getHighlightedRegion(), juce::Range<int> (0, 20));
}

TEST_F (SaveOverlayTest, returnSavesTheTrimmedNameAndCloses)
{
    RecordingOverlay r;
    r.overlay.nameField.setText ("   My mix \t ", false);
    // The text editor answers Return and Escape by posting a command to itself, so nothing is
    // saved until runMessages has delivered it.
    r.overlay.nameField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessages();
    // Comparing the whole array also shows that one key press saves once and not twice.
    EXPECT_EQ (r.saved, juce::StringArray ("My mix"));
    EXPECT_EQ (r.closes, 1);
}

TEST_F (SaveOverlayTest, saveButtonSavesLikeReturn)
{
    RecordingOverlay r;
    // triggerClick only posts the click, hence the runMessages before the checks.
    r.overlay.saveButton.triggerClick();
    runMessages();
    EXPECT_EQ (r.saved, juce::StringArray ("Vocal over pad"));
    EXPECT_EQ (r.closes, 1);
}

TEST_F (SaveOverlayTest, anEmptyOrBlankNameClosesWithoutSaving)
{
    for (const char* name : { "", "    ", "\t  \t" })
    {
        RecordingOverlay r;
        r.overlay.nameField.setText (name, false);
        // No messages are run after commit: the overlay has to call its close callback before
        // commit returns. Putting off the removal is left to the owner of that callback.
        r.overlay.commit();
        EXPECT_TRUE (r.saved.isEmpty());
        EXPECT_EQ (r.closes, 1);
    }
}

TEST_F (SaveOverlayTest, escapeAndCancelCloseWithoutSaving)
{
    RecordingOverlay r;
    r.overlay.nameField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessages();
    EXPECT_EQ (r.closes, 1);
    // The overlay only reports that it wants to close. Nothing here removes it, so it still takes
    // the Cancel click and the count goes on to 2.
    r.overlay.cancelButton.triggerClick();
    runMessages();
    EXPECT_EQ (r.closes, 2);
    EXPECT_TRUE (r.saved.isEmpty());
}

TEST_F (SaveOverlayTest, aPressInsideTheCardStaysOpenAndOutsideCloses)
{
    RecordingOverlay r;
    struct Press
    {
        float x, y;
        bool closes;
    };
    // The card covers x 350..769 and y 258..461.
    for (const auto& p : { Press { 360.0f, 270.0f, false }, Press { 350.0f, 258.0f, false },
                           Press { 769.0f, 461.0f, false }, Press { 770.0f, 300.0f, true },
                           Press { 500.0f, 462.0f, true }, Press { 349.0f, 300.0f, true },
                           Press { 10.0f, 10.0f, true } })
    {
        SCOPED_TRACE (juce::String (p.x) + ", " + juce::String (p.y));
        // The same overlay takes the whole row of presses and closes keeps adding up, so each
        // press is judged by the difference it makes. The points straddle the edges: 769 is inside
        // and 770 outside, 461 inside and 462 outside, 350 inside and 349 outside.
        const int before = r.closes;
        r.overlay.mouseDown (mouseAt (r.overlay, { p.x, p.y }));
        EXPECT_EQ (r.closes - before, p.closes ? 1 : 0);
    }
    EXPECT_TRUE (r.saved.isEmpty());
}

//==============================================================================
// Saving through the window

TEST_F (HeaderTest, aSavedPresetShowsAtOnceAndSurvivesARestart)
{
    auto& e = openEditor();
    set ("depth", 21.0f);
    e.showSaveOverlay();
    // The overlay is expected as the last child, which is the frontmost one. If another component
    // lies there the cast gives null, and the assertion ends the test before the pointer is used.
    auto* overlay = dynamic_cast<ui::SaveOverlay*> (
        editor->getContent().getChildComponent (editor->getContent().getNumChildComponents() - 1));
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->nameField.getText(), "Default");

    overlay->nameField.setText ("  Late night mix ", false);
    overlay->commit();
    // Checked before any messages run: the header must show the trimmed name as soon as commit
    // returns.
    EXPECT_EQ (editorHeader().presetBox.text, "Late night mix");
    const auto file = getPresetsFolder().getChildFile ("Late night mix.velmor");
    EXPECT_TRUE (file.existsAsFile());

    const auto built = ui::buildPresetMenu (processor->presets.listPresets(), processor->presets.currentName, false);
    const auto rows = rowsOf (built.menu);
    ASSERT_GE (rows.size(), 2u);
    bool found = false;
    // Starts at 1 because the row above is read as rows[i - 1]. That row must be the group's
    // header, so the new preset has to come first in its group.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].text == "Late night mix")
        {
            found = true;
            EXPECT_TRUE (rows[i].ticked);
            EXPECT_TRUE (rows[i - 1].header);
            EXPECT_EQ (rows[i - 1].text, "Your presets");
        }
    // Without this the loop would pass silently when the preset is not in the menu at all.
    EXPECT_TRUE (found);

    runMessages(); // the close runs after the commit has returned
    for (auto* child : editor->getContent().getChildren())
        EXPECT_EQ (dynamic_cast<ui::SaveOverlay*> (child), nullptr);

    restartProcessor();
    // Moves depth away from the saved value, so that the 21 read at the end can only come from
    // loading the preset.
    set ("depth", 9.0f);
    const auto list = processor->presets.listPresets();
    const auto entry = std::find_if (list.begin(), list.end(), [] (const PresetInfo& p) { return p.name == "Late night mix"; });
    // The iterator is dereferenced on the next line, so a missing entry has to stop the test here.
    ASSERT_NE (entry, list.end());
    ASSERT_TRUE (processor->presets.loadPreset (*entry));
    EXPECT_EQ (get ("depth"), 21.0f);
}

TEST_F (HeaderTest, hostileNamesNeverLeaveThePresetFolder)
{
    const auto folder = getPresetsFolder();
    const juce::String longName = juce::String::repeatedString ("x", 300);
    struct Case
    {
        juce::String name;
        bool saves;
    };
    // A name saves when something usable is left of it. "../../escape" still holds letters, while
    // "./." is only dots and a separator, and 0x7f with 0x85 is only control characters. The
    // direction marks 0x202e and 0x200f surround "txt.exe", which is enough to save.
    const Case cases[] {
        { "../../escape", true },
        { "a/b\\c", true },
        { "/etc/passwd", true },
        { "~/home", true },
        { "..", false },
        { "...", false },
        { "./.", false },
        { "/", false },
        { ".hidden", true },
        { juce::String ("tab\there") + juce::String::charToString (1) + juce::String::charToString (0x1f) + "bell", true },
        { juce::String::charToString (0x7f) + juce::String::charToString (0x85), false },
        { longName, true },
        { juce::String::charToString (0x202e) + "txt.exe" + juce::String::charToString (0x200f), true },
        { "con:nul|<>?*\"", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toRawUTF8());
        const auto sound = processor->presets.captureSound();
        const auto before = allFilesUnder (home.folder).size();
        const auto problem = ui::saveUserPreset (processor->presets, c.name);
        // saveUserPreset returns an empty string on success and the text for the user on failure,
        // so the message is printed if the two disagree.
        EXPECT_EQ (problem.isEmpty(), c.saves) << problem;
        // The count covers the whole home folder, so a file in the wrong place under it is still
        // found by the loop below. One written outside it would leave the count one short.
        EXPECT_EQ (allFilesUnder (home.folder).size(), before + (c.saves ? 1 : 0));
        // Holds for both outcomes: neither saving nor refusing a name may alter the current sound.
        EXPECT_TRUE (processor->presets.captureSound().isEquivalentTo (sound));

        for (const auto& f : allFilesUnder (home.folder))
        {
            EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
            EXPECT_EQ (f.getFileExtension(), ".velmor");
            EXPECT_FALSE (f.getFileName().startsWithChar ('.'));
            EXPECT_LE (f.getFileNameWithoutExtension().length(), 80);
        }
        // Saved presets are removed again, so that names which clean up alike count afresh.
        for (const auto& f : allFilesUnder (home.folder))
            f.deleteFile();
    }
}

TEST_F (HeaderTest, aNameWithNothingLegalLeftSavesNothingAndTheWindowSaysWhy)
{
    auto& e = openEditor();
    // Gives the processor a known current preset, whose name must still be current after the
    // refused save.
    processor->presets.loadFactoryPreset (2);
    const auto name = processor->presets.currentName;
    e.showSaveOverlay();
    auto& c = editor->getContent();
    auto* overlay = dynamic_cast<ui::SaveOverlay*> (c.getChildComponent (c.getNumChildComponents() - 1));
    ASSERT_NE (overlay, nullptr);
    overlay->nameField.setText ("../..", false);
    overlay->commit();
    EXPECT_EQ (c.statusTitle, ui::saveFailedTitle);
    EXPECT_EQ (c.statusText, "The name has nothing left that a file name can hold. Use letters or digits.");
    EXPECT_EQ (processor->presets.currentName, name);
    // The search starts two folders above the preset folder, as far up as the two steps in "../.."
    // lead, so a stray file on the way would be found.
    EXPECT_TRUE (allFilesUnder (getPresetsFolder().getParentDirectory().getParentDirectory()).isEmpty());
}

TEST_F (HeaderTest, aFailedWriteKeepsTheSoundTheNameAndWhatIsInTheFolder)
{
    ASSERT_TRUE (processor->presets.savePreset ("Kept"));
    const auto kept = getPresetsFolder().getChildFile ("Kept.velmor");
    // The file's text is kept to show later that the failed save did not touch its neighbour.
    const auto keptText = kept.loadFileAsString();
    // A folder where the new file belongs: the write cannot replace it.
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Blocked.velmor").createDirectory());

    // Makes the current sound differ from the one stored in Kept, so that falling back to that
    // preset after the failure would show up in the comparison.
    set ("depth", 30.0f);
    const auto sound = processor->presets.captureSound();
    const auto problem = ui::saveUserPreset (processor->presets, "Blocked");
    EXPECT_EQ (problem, "The preset file could not be written in Documents / Velmor / Presets.");
    EXPECT_EQ (processor->presets.currentName, "Kept");
    EXPECT_TRUE (processor->presets.captureSound().isEquivalentTo (sound));
    EXPECT_EQ (kept.loadFileAsString(), keptText);
    EXPECT_TRUE (getPresetsFolder().getChildFile ("Blocked.velmor").isDirectory());
    EXPECT_EQ (allFilesUnder (getPresetsFolder()).size(), 1); // no temporary file left behind
}

TEST_F (HeaderTest, pictureOfTheSaveOverlay)
{
    auto& e = openEditor();
    auto& c = editor->getContent();
    // Taken before the overlay opens, because the scrim is translucent: alpha cc is 204 / 255 =
    // 0.8, so a fifth of the colour beneath still shows. The expected colour is mixed from this
    // picture at the same points.
    const auto without = takePicture (c, "save-overlay-under");
    e.showSaveOverlay();
    const auto picture = takePicture (c, "save-overlay");

    // The scrim: ARGB cc020308 over what lies under it, outside the card.
    for (const auto& p : { juce::Point<int> (100, 200), juce::Point<int> (1000, 600), juce::Point<int> (340, 300) })
        EXPECT_LE (colourDistance (picture.getPixelAt (p.x, p.y),
                                   over (without.getPixelAt (p.x, p.y), juce::Colour (0xcc020308u))), 2);
    // Inside the card, away from its edge, the text and the controls: the card's own fill.
    EXPECT_LE (colourDistance (picture.getPixelAt (560, 445), over (picture.getPixelAt (100, 200), juce::Colour (0xff0b0d18u))), 3);
}
} // namespace
} // namespace velmor::testing
