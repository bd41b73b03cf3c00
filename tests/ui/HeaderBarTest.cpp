// The header bar: its geometry at scale 1, the preset box's and chips' re-layout rules, undo,
// redo, A, B and copy against the processor's own services (parameters and state bytes as a
// host sees them), bypass, the Key and Link chips' texts, and the settings and Link menus.
#include "tests/ui/HeaderTestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

#include "processor/Parameters.h"
#include "processor/StartFile.h"
#include "ui/DrawingKit.h"
#include "ui/PresetMenu.h"
#include "ui/Typefaces.h"

#include <cmath>
#include <vector>

namespace velmor::testing
{
namespace
{
using Rect = juce::Rectangle<int>;

// The exact comparison with lastNameWidth further down holds only while this font is the one the
// bar measures the name with, so the two must change together.
float nameWidth (const juce::String& name)
{
    return ui::makeFont (18.164063f, ui::medium, 0.0f, false).getStringWidthFloat (name);
}

/** Where the box and its buttons belong for a name, from the layout rules. */
struct PresetBoxPlace
{
    Rect box, previous, next;
};

// The box and the buttons follow different rules: the box width is limited, while the buttons
// follow the text without a limit. A long name therefore pushes the buttons outwards after the box
// has stopped growing.
PresetBoxPlace expectedPlace (const juce::String& name)
{
    const float w = nameWidth (name);
    // The 60 leaves about 30 on either side of the text. The lower limit holds up to a name width
    // of 100 and the upper one from just above 359: a width of 100.2 gives 101 + 60 = 161, one of
    // 400 gives 420 instead of 460.
    const int b = juce::jlimit (160, 420, static_cast<int> (std::ceil (w)) + 60);
    // nearbyint rounds halves to the even neighbour in the default rounding mode, so 474.5 becomes
    // 474 and 475.5 becomes 476. Rounding halves upwards would put a button one pixel off for some
    // names.
    const auto roundEven = [] (float x) { return static_cast<int> (std::nearbyint (x)); };
    // Everything is centred on x = 560. For a width of 100 the text runs from 510 to 610 and the
    // box from 480 to 640; the buttons start at 475 and 619. As they are 26 wide, each stays 9
    // clear of the text.
    return { { 560 - b / 2, 6, b, 50 },
             { roundEven (560.0f - w / 2.0f - 35.0f), 25, 26, 26 },
             { roundEven (560.0f + w / 2.0f + 9.0f), 25, 26, 26 } };
}

//==============================================================================
// Geometry

TEST_F (HeaderTest, buttonsSitWhereTheLayoutPutsThemAtScaleOne)
{
    auto& h = openBar();
    EXPECT_EQ (h.dividerX, 983.0f);
    EXPECT_EQ (h.undoButton.getBounds(), Rect (162, 17, 30, 30));
    EXPECT_EQ (h.redoButton.getBounds(), Rect (196, 17, 30, 30));
    EXPECT_EQ (h.slotAButton.getBounds(), Rect (248, 21, 30, 22));
    EXPECT_EQ (h.slotBButton.getBounds(), Rect (278, 21, 30, 22));
    // The frame leaves 3 units around the two slot buttons on every side: they span 248 to 308 and
    // 21 to 43, the frame 245 to 311 and 18 to 46.
    EXPECT_EQ (h.abFrame, juce::Rectangle<float> (245.0f, 18.0f, 66.0f, 28.0f));
    EXPECT_EQ (h.copyButton.getBounds(), Rect (320, 18, 28, 28));
    EXPECT_EQ (h.bypassButton.getBounds(), Rect (997, 17, 30, 30));
    EXPECT_EQ (h.guideButton.getBounds(), Rect (1032, 17, 30, 30));
    EXPECT_EQ (h.settingsButton.getBounds(), Rect (1068, 17, 30, 30));

    // The chips are placed from the right: Link ends at 965, 18 before the divider, and Key ends 4
    // before Link. Their widths depend on the texts, so only the right edges are fixed and a wider
    // Link chip moves Key to the left.
    const int wL = h.linkChip.preferredWidth(), wK = h.keyChip.preferredWidth();
    EXPECT_EQ (h.linkChip.getBounds(), Rect (965 - wL, 18, wL, 28));
    EXPECT_EQ (h.keyChip.getBounds(), Rect (965 - wL - 4 - wK, 18, wK, 28));

    const auto place = expectedPlace ("Default");
    EXPECT_EQ (h.presetBox.getBounds(), place.box);
    EXPECT_EQ (h.previousButton.getBounds(), place.previous);
    EXPECT_EQ (h.nextButton.getBounds(), place.next);
    EXPECT_EQ (h.presetBox.getBounds().getWidth(), 160); // a short name keeps the smallest box
}

TEST_F (HeaderTest, chipWidthFollowsCaptionAndTheWiderOfValueAndSizingText)
{
    ui::HeaderBar::Chip chip;
    chip.caption = "Key";
    const auto captionFont = ui::makeFont (14.53125f, ui::medium, 0.0f, false);
    const auto valueFont = ui::makeFont (14.53125f, ui::regular, 0.0f, true);
    // Without a value the chip is its caption plus 34, rounded up: a caption of 25.3 gives 60.
    // With a value the 34 splits into 24 before the value and 10 after it, and a further 8 is
    // added along with the value's text.
    EXPECT_EQ (chip.preferredWidth(), static_cast<int> (std::ceil (captionFont.getStringWidthFloat ("Key") + 34.0f)));

    chip.value = "2 dB";
    chip.sizingText = ui::minusSign() + "00 dB";
    const float sizing = valueFont.getStringWidthFloat (chip.sizingText);
    // If the sizing text were not the wider one, the next expectation could not tell which of the
    // two texts set the width.
    ASSERT_GT (sizing, valueFont.getStringWidthFloat (chip.value));
    EXPECT_EQ (chip.preferredWidth(),
               static_cast<int> (std::ceil (captionFont.getStringWidthFloat ("Key") + 24.0f + sizing + 8.0f + 10.0f)));

    // This value is wider than the sizing text, so the chip has to grow past the width it just
    // had. The sizing text is a minimum, not a fixed width.
    chip.value = "this track";
    EXPECT_GT (chip.preferredWidth(),
               static_cast<int> (std::ceil (captionFont.getStringWidthFloat ("Key") + 24.0f + sizing + 8.0f + 10.0f)));
}

TEST_F (HeaderTest, aLongNameKeepsTheBoxAt420WhileTheButtonsMoveOutwards)
{
    auto& h = openBar();
    juce::String name = "Wide";
    std::vector<int> previousX;
    // The pieces add up, so each round tests a longer name than the one before and the recorded
    // button positions can be compared in order.
    for (const char* more : { " dialogue over music bed", " with a long tail", " and more words on it" })
    {
        name += more;
        // The name is written straight into the preset state, without loading a preset; refresh
        // alone has to notice it and lay the box out again.
        processor->presets.currentName = name;
        h.refresh();
        SCOPED_TRACE (name);
        const auto place = expectedPlace (name);
        EXPECT_EQ (h.presetBox.getBounds(), place.box);
        EXPECT_EQ (h.previousButton.getBounds(), place.previous);
        EXPECT_EQ (h.nextButton.getBounds(), place.next);
        previousX.push_back (h.previousButton.getX());
    }
    // From 360 on, the width plus 60 reaches the limit of 420. This makes sure that the last name
    // really tests the limited box.
    EXPECT_GT (nameWidth (name), 360.0f);
    EXPECT_EQ (h.presetBox.getWidth(), 420);
    // A smaller x is further to the left, so falling values mean that the previous button moves
    // away from the centre.
    EXPECT_GT (previousX[0], previousX[1]);
    EXPECT_GT (previousX[1], previousX[2]);
    // The limited box ends at 770 and the button starts at 569 plus half the name width, so it
    // clears the box only for names wider than about 403. Shortening the pieces above can break
    // this even while the box is still at its limit.
    EXPECT_GT (h.nextButton.getX(), h.presetBox.getRight());
}

TEST_F (HeaderTest, thePresetBoxMovesOnlyWhenTheNameWidthChangesByHalfAUnit)
{
    auto& h = openBar();
    const float w = nameWidth ("Default");
    // No layout rule yields these bounds, so a box still found here was left alone, and one found
    // elsewhere was laid out again.
    const Rect marker (1, 2, 3, 4);

    // Within half a unit of the last layout: the box stays where it is (here, the marker).
    h.presetBox.setBounds (marker);
    // The test changes the remembered width instead of the name. The name stays "Default", so the
    // difference that refresh sees is exactly the one chosen here.
    h.lastNameWidth = w - 0.49f;
    h.refresh();
    EXPECT_EQ (h.presetBox.getBounds(), marker);

    // The same distance in the other direction: the size of the difference counts, not whether the
    // name grew or shrank.
    h.lastNameWidth = w + 0.49f;
    h.refresh();
    EXPECT_EQ (h.presetBox.getBounds(), marker);

    // Half a unit or more: laid out again around the name.
    h.lastNameWidth = w - 0.5f;
    // Taking 0.5 from a float of this size is exact, so the difference is precisely half a unit
    // and the limit itself has to count as a change.
    h.refresh();
    EXPECT_EQ (h.presetBox.getBounds(), expectedPlace ("Default").box);
    // The new layout also has to store its width. Otherwise the old one would remain the reference
    // and later refreshes would lay out again for the same name.
    EXPECT_EQ (h.lastNameWidth, w);
}

TEST_F (HeaderTest, chipsReLayOutTheBarOnlyWhenTheirPreferredWidthChanges)
{
    auto& h = openBar();
    const Rect marker (1, 2, 3, 4);
    // The undo button has a fixed place that no chip text affects, so its return from the marker
    // shows that the whole bar was laid out and not just the chips.
    h.undoButton.setBounds (marker);

    // A level change inside the sizing text's width moves nothing.
    processor->engine.display.keyConnected = true;
    // The chip goes from "none" to a level here, and then to a shorter level. The sizing text
    // reserves the room for both, so the preferred width stays the same.
    processor->engine.display.keyPeakDb = -12.0f;
    h.refresh();
    processor->engine.display.keyPeakDb = -3.0f;
    h.refresh();
    EXPECT_EQ (h.keyChip.value, ui::minusSign() + "3 dB");
    EXPECT_EQ (h.undoButton.getBounds(), marker);

    // "this track" is wider than any level: the whole bar is laid out again.
    processor->keyMirrorsInput = true;
    h.refresh();
    EXPECT_EQ (h.undoButton.getBounds(), Rect (162, 17, 30, 30));
    EXPECT_EQ (h.keyChip.getWidth(), h.keyChip.preferredWidth());
    // Key hangs on the left edge of Link, so its new width must extend it to the left and keep the
    // gap of 4.
    EXPECT_EQ (h.keyChip.getRight(), h.linkChip.getX() - 4);
}

//==============================================================================
// Undo, redo, A/B and copy against the processor's services

TEST_F (HeaderTest, undoAndRedoWalkTheHistoryAndFollowItsEnds)
{
    auto& h = openBar();
    // The history starts with the initial state as its one entry. The later counts build on this:
    // two pushes make three entries, which allow two undo steps.
    ASSERT_EQ (processor->history.getNumEntries(), 1);
    EXPECT_FALSE (h.undoButton.isEnabled());
    EXPECT_FALSE (h.redoButton.isEnabled());

    // The state bytes are compared as well as single parameters, so a value that undo fails to
    // bring back shows up even if no expectation names it.
    const auto before = stateOf (*processor);
    set ("depth", 15.0f);
    processor->history.push(); // the editor's commit after a gesture
    set ("target", 60.0f);
    processor->history.push();
    const auto after = stateOf (*processor);
    h.refresh();
    EXPECT_TRUE (h.undoButton.isEnabled());
    EXPECT_FALSE (h.redoButton.isEnabled());

    // Created after the edits, the counter sees only what the undo does to this parameter.
    GestureCounter gestures (*processor->parameters.getParameter ("target"));
    h.undoButton.onClick();
    // The newest entry differs from the one before only in target, so the first undo returns
    // target to its default of 80 and leaves depth at 15.
    EXPECT_EQ (get ("target"), 80.0f);
    EXPECT_EQ (get ("depth"), 15.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // No refresh runs between the click and these checks, so the click handler itself has to
    // update both buttons.
    EXPECT_TRUE (h.undoButton.isEnabled());
    EXPECT_TRUE (h.redoButton.isEnabled());

    h.undoButton.onClick();
    EXPECT_EQ (get ("depth"), 9.0f);
    EXPECT_EQ (stateOf (*processor), before);
    EXPECT_FALSE (h.undoButton.isEnabled());
    h.undoButton.onClick(); // at the first entry: nothing
    EXPECT_EQ (stateOf (*processor), before);
    EXPECT_EQ (processor->history.getNumEntries(), 3); // undo pushes nothing

    h.redoButton.onClick();
    h.redoButton.onClick();
    EXPECT_EQ (get ("depth"), 15.0f);
    EXPECT_EQ (get ("target"), 60.0f);
    // Two redo steps have to arrive at the same bytes as before the undos, which also shows that
    // the undos left the later entries in place.
    EXPECT_EQ (stateOf (*processor), after);
    EXPECT_TRUE (h.undoButton.isEnabled());
    EXPECT_FALSE (h.redoButton.isEnabled());
}

TEST_F (HeaderTest, slotsSwitchSoundsPushOneEntryAndShowTheActiveSlot)
{
    auto& h = openBar();
    set ("depth", 12.0f);
    processor->history.push();

    h.slotBButton.onClick(); // a slot never used starts as a copy
    EXPECT_EQ (processor->abSlots.getActive(), 1);
    EXPECT_TRUE (h.slotBButton.selected);
    EXPECT_FALSE (h.slotAButton.selected);
    EXPECT_EQ (get ("depth"), 12.0f);

    // A different depth in B makes the two slots distinguishable; until here B holds the copied 12
    // and a switch would change nothing audible.
    set ("depth", 20.0f);
    processor->history.push();
    const int entries = processor->history.getNumEntries();
    const auto inB = stateOf (*processor);

    h.slotAButton.onClick();
    EXPECT_EQ (get ("depth"), 12.0f);
    EXPECT_TRUE (h.slotAButton.selected);
    // A switch that changes the sound is pushed as one entry, so undo can cross it.
    EXPECT_EQ (processor->history.getNumEntries(), entries + 1);

    // The active slot's button applies nothing, and the push finds nothing new.
    h.slotAButton.onClick();
    EXPECT_EQ (get ("depth"), 12.0f);
    EXPECT_EQ (processor->history.getNumEntries(), entries + 1);

    h.slotBButton.onClick();
    EXPECT_EQ (get ("depth"), 20.0f);
    EXPECT_EQ (stateOf (*processor), inB);

    // Undo goes back across the switch.
    h.undoButton.onClick();
    // The newest entry is the switch to B with depth 20, and the one before it holds A's sound
    // with depth 12, so one undo is enough.
    EXPECT_EQ (get ("depth"), 12.0f);
}

TEST_F (HeaderTest, copyStoresThisSlotsSoundInTheOtherWithoutAnEntry)
{
    auto& h = openBar();
    set ("depth", 18.0f);
    processor->history.push();
    const int entries = processor->history.getNumEntries();

    h.copyButton.onClick();
    EXPECT_EQ (processor->abSlots.getActive(), 0);
    // The copy is read from the stored slot itself, as the active slot and the parameters do not
    // show it before a switch.
    EXPECT_EQ (static_cast<float> (processor->abSlots.getSound (1).getProperty ("depth")), 18.0f);
    EXPECT_EQ (processor->history.getNumEntries(), entries);

    // The host's stored state carries the copy: a restored instance switches to it.
    {
        const auto state = stateOf (*processor);
        VelmorProcessor restored;
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        // The restored state already has depth 18 in the active slot. Moving it to 2 first means
        // that the 18 after the switch can only come from slot B.
        setParameter (restored, "depth", 2.0f);
        restored.abSlots.select (1);
        EXPECT_EQ (getParameter (restored, "depth"), 18.0f);
    }

    // This edit is not pushed. Leaving slot A has to store its current sound all the same, or the
    // return to A below would not find depth 4.
    set ("depth", 4.0f);
    h.slotBButton.onClick();
    EXPECT_EQ (get ("depth"), 18.0f);
    h.slotAButton.onClick();
    EXPECT_EQ (get ("depth"), 4.0f);
}

TEST_F (HeaderTest, previousAndNextStepThroughThePresetsWithOneEntryEach)
{
    auto& h = openBar();
    const auto list = processor->presets.listPresets();
    h.nextButton.onClick();
    EXPECT_EQ (processor->presets.currentName, list[1].name);
    EXPECT_EQ (h.presetBox.text, list[1].name);
    // One entry from the start plus one for this step. The two steps back add one each, which
    // gives the 4 below.
    EXPECT_EQ (processor->history.getNumEntries(), 2);
    h.previousButton.onClick();
    // The first click back returns to the start of the list, and only the second one passes its
    // beginning.
    h.previousButton.onClick(); // wraps round to the last
    EXPECT_EQ (h.presetBox.text, list.getLast().name);
    EXPECT_EQ (processor->history.getNumEntries(), 4);
}

TEST_F (HeaderTest, bypassButtonTogglesTheParameterInOneGestureAndFollowsIt)
{
    auto& h = openBar();
    // The button is lit while processing is active, so isOn is the opposite of the bypass
    // parameter throughout this test.
    EXPECT_TRUE (h.bypassButton.isOn);
    GestureCounter gestures (*processor->parameters.getParameter ("bypass"));
    h.bypassButton.onClick();
    EXPECT_EQ (get ("bypass"), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (h.bypassed);
    EXPECT_FALSE (h.bypassButton.isOn);

    // No refresh is called after this, so the bar has to pick up the parameter change by itself.
    set ("bypass", 0.0f); // as host automation: shown at once
    EXPECT_FALSE (h.bypassed);
    EXPECT_TRUE (h.bypassButton.isOn);
}

//==============================================================================
// Chips

struct LevelCase
{
    float peak;
    const char* digits;
    bool minus;
};

// Halves round to the even number: -12.5 gives 12 and -13.5 gives 14. The sign is decided after
// rounding, so -0.4 and -0.5 both give a plain 0 instead of a minus zero.
TEST_F (HeaderTest, keyLevelsShowWholeDecibelsWithOneMinusSign)
{
    for (const auto& c : { LevelCase { -12.4f, "12", true }, LevelCase { 1.6f, "2", false },
                           LevelCase { -12.5f, "12", true }, LevelCase { -13.5f, "14", true },
                           LevelCase { -0.4f, "0", false }, LevelCase { -0.5f, "0", false },
                           LevelCase { 0.0f, "0", false }, LevelCase { -69.9f, "70", true } })
    {
        SCOPED_TRACE (c.peak);
        const auto text = ui::HeaderBar::keyLevelText (c.peak);
        EXPECT_EQ (text, (c.minus ? ui::minusSign() : juce::String()) + c.digits + " dB");
        // The sign is the typographic minus of the drawing kit; a hyphen left over from number
        // formatting would show up here.
        EXPECT_FALSE (text.containsChar ('-'));
    }
}

struct KeyCase
{
    bool mirrors, connected;
    float peak;
    juce::String value;
    juce::Colour dot;
};

TEST_F (HeaderTest, keyChipShowsMirrorLevelSilenceOrNone)
{
    auto& h = openBar();
    EXPECT_EQ (h.keyChip.caption, "Key");
    const auto minus = ui::minusSign();
    for (const auto& c : { KeyCase { false, false, -10.0f, "none", ui::Palette::textDim },
                           KeyCase { false, true, -12.4f, minus + "12 dB", ui::Palette::textBright },
                           KeyCase { false, true, -69.99f, minus + "70 dB", ui::Palette::textBright },
                           KeyCase { false, true, -70.0f, "silent", ui::Palette::textMuted },
                           KeyCase { false, true, -150.0f, "silent", ui::Palette::textMuted },
                           KeyCase { true, true, -6.0f, "this track", ui::Palette::amber },
                           KeyCase { true, false, -150.0f, "this track", ui::Palette::amber } })
    {
        SCOPED_TRACE (c.value);
        processor->keyMirrorsInput = c.mirrors;
        processor->engine.display.keyConnected = c.connected;
        processor->engine.display.keyPeakDb = c.peak;
        h.refresh();
        EXPECT_EQ (h.keyChip.value, c.value);
        EXPECT_EQ (h.keyChip.dotColour, c.dot);
    }
}

TEST_F (HeaderTest, keyChipClickAsksForTheKeyPage)
{
    auto& h = openBar();
    int asked = 0;
    h.onKey = [&] { ++asked; };
    // The press alone has to ask for the page; no release follows.
    h.keyChip.mouseDown (mouseAt (h.keyChip, { 5.0f, 5.0f }));
    EXPECT_EQ (asked, 1);

    // The first half checks the callback on a bar of its own. This half checks that the editor
    // connects it to its tabs, where the key page has index 3.
    openEditor();
    editorHeader().keyChip.mouseDown (mouseAt (editorHeader().keyChip, { 5.0f, 5.0f }));
    EXPECT_EQ (editor->getContent().tabs.getSelected(), 3);
}

struct LinkCase
{
    int group, role, senders, receivers;
    const char* value;
    juce::Colour dot;
};

// Group 0 reads "off" whatever the role and counts are. Role 1 shows only the receivers, so the 5
// senders in the third case are ignored, and a count of zero is left out. Role 0 shows only the
// senders, including zero. The dot is bright only when the count that matters is above zero.
TEST_F (HeaderTest, linkChipFollowsGroupRoleAndCounts)
{
    auto& h = openBar();
    for (const auto& c : { LinkCase { 0, 0, 3, 3, "off", ui::Palette::textDim },
                           LinkCase { 2, 1, 0, 2, "B, sending to 2", ui::Palette::textBright },
                           LinkCase { 2, 1, 5, 0, "B, sending", ui::Palette::textMuted },
                           LinkCase { 2, 0, 1, 0, "B, 1 source", ui::Palette::textBright },
                           LinkCase { 2, 0, 0, 4, "B, 0 sources", ui::Palette::textMuted },
                           LinkCase { 4, 0, 3, 0, "D, 3 sources", ui::Palette::textBright } })
    {
        SCOPED_TRACE (c.value);
        set ("link", static_cast<float> (c.group));
        set ("linkrole", static_cast<float> (c.role));
        processor->sendersHeard = c.senders;
        processor->receiversFed = c.receivers;
        h.refresh();
        EXPECT_EQ (h.linkChip.caption, "Link");
        EXPECT_EQ (h.linkChip.value, c.value);
        EXPECT_EQ (h.linkChip.dotColour, c.dot);
    }
}

//==============================================================================
// Link and settings menus

TEST_F (HeaderTest, linkMenuListsGroupsAndRolesWithTheCurrentOnesTicked)
{
    auto& h = openBar();
    set ("link", 3.0f);
    set ("linkrole", 1.0f);
    const auto items = rowsOf (h.buildLinkMenu());
    // Nine rows: a heading with five groups, then a heading with two roles. The fixed indices
    // below rely on this, so a wrong count stops the test before they are used.
    ASSERT_EQ (items.size(), 9u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Link group");
    const char* groups[] { "Off", "Group A", "Group B", "Group C", "Group D" };
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto& item = items[static_cast<std::size_t> (i + 1)];
        // The ids start at 1 because a JUCE popup menu reports 0 when it is dismissed. An id is
        // therefore the group number plus one, and link value 3 ticks "Group C" with id 4.
        EXPECT_EQ (item.id, i + 1);
        EXPECT_EQ (item.text, groups[i]);
        EXPECT_EQ (item.ticked, i == 3);
    }
    EXPECT_TRUE (items[6].header);
    EXPECT_EQ (items[6].text, "This track");
    EXPECT_EQ (items[7].id, ui::HeaderBar::receiveItem);
    EXPECT_EQ (items[7].text, "Receive");
    EXPECT_EQ (items[7].second, "makes room for the group");
    EXPECT_FALSE (items[7].ticked);
    EXPECT_EQ (items[8].id, ui::HeaderBar::sendItem);
    EXPECT_EQ (items[8].text, "Send");
    EXPECT_EQ (items[8].second, "is the key for the group");
    EXPECT_TRUE (items[8].ticked);
}

TEST_F (HeaderTest, linkChoicesWriteOneGestureEachAndNoUndoEntry)
{
    auto& h = openBar();
    const int entries = processor->history.getNumEntries();
    GestureCounter group (*processor->parameters.getParameter ("link"));
    GestureCounter role (*processor->parameters.getParameter ("linkrole"));

    // Item 3 is group number 2, as ids are one above the parameter's value.
    h.linkMenuResult (3);
    EXPECT_EQ (get ("link"), 2.0f);
    EXPECT_EQ (group.begins, 1);
    EXPECT_EQ (group.ends, 1);

    h.linkMenuResult (ui::HeaderBar::sendItem);
    EXPECT_EQ (get ("linkrole"), 1.0f);
    h.linkMenuResult (ui::HeaderBar::receiveItem);
    EXPECT_EQ (get ("linkrole"), 0.0f);
    EXPECT_EQ (role.begins, 2);
    EXPECT_EQ (role.ends, 2);

    h.linkMenuResult (1);
    EXPECT_EQ (get ("link"), 0.0f);
    h.linkMenuResult (0); // dismissed
    // Id 6 lies just past the last group, so it checks that the handler does not take it for a
    // group number 5.
    h.linkMenuResult (6); // no such item
    // Only items 3 and 1 opened a gesture on the group; the dismissal and the unknown id added
    // none.
    EXPECT_EQ (group.begins, 2);
    EXPECT_EQ (processor->history.getNumEntries(), entries);

    // Item 5 is the last group, D. The role was set back to receiving above, so the chip counts
    // the senders heard.
    h.linkMenuResult (5);
    processor->sendersHeard = 2;
    h.refresh();
    EXPECT_EQ (h.linkChip.value, "D, 2 sources");
}

TEST_F (HeaderTest, settingsMenuOffersSixSizesWithTheCurrentOneTicked)
{
    auto& h = openBar();
    const char* texts[] { "75 %", "90 %", "100 %", "115 %", "130 %", "150 %" };
    // 1.2 lies between two offered sizes and must tick none of them: the menu marks an exact
    // match, not the nearest size.
    for (const float scale : { 1.15f, 1.2f, 0.75f })
    {
        SCOPED_TRACE (scale);
        processor->windowScale = scale;
        const auto items = rowsOf (h.buildSettingsMenu());
        ASSERT_EQ (items.size(), 9u);
        EXPECT_TRUE (items[0].header);
        EXPECT_EQ (items[0].text, "Window size");
        for (int i = 0; i < 6; ++i)
        {
            const auto& item = items[static_cast<std::size_t> (i + 1)];
            EXPECT_EQ (item.id, ui::HeaderBar::firstScaleItem + i);
            EXPECT_EQ (item.text, texts[i]);
            EXPECT_EQ (item.ticked, (scale == 1.15f && i == 3) || (scale == 0.75f && i == 0)) << texts[i];
        }
        EXPECT_TRUE (items[7].separator);
        EXPECT_EQ (items[8].id, ui::HeaderBar::settingsFolderItem);
        EXPECT_EQ (items[8].text, "Show preset folder");
    }
}

TEST_F (HeaderTest, aChosenSizeResizesTheWindowAndGoesInTheStartFile)
{
    restartProcessor(); // as a deliverable: the window saves its scale once the host answered

    auto& e = openEditor();
    juce::uint32 now = 1000;
    // The replaced clock lets the test move time forward itself, so the wait before saving takes
    // no real time and does not depend on the machine's speed.
    e.millisecondClock = [&now] { return now; };
    constexpr int first = ui::HeaderBar::firstScaleItem;
    // The offsets are positions in the size menu: 5 is 150 %, 0 is 75 % and 3 is 115 %. Each
    // choice differs from the one before, so every round has to resize and save.
    const std::pair<int, float> choices[] { { first + 5, 1.5f }, { first, 0.75f }, { first + 3, 1.15f } };
    for (const auto& [id, scale] : choices)
    {
        SCOPED_TRACE (id);
        editorHeader().settingsMenuResult (id);
        EXPECT_EQ (processor->windowScale.load(), scale);
        // The window is 1120 x 720 at scale 1, so 1.5 gives 1680 x 1080 and 0.75 gives 840 x 540.
        EXPECT_EQ (e.getWidth(), juce::roundToInt (1120.0f * scale));
        EXPECT_EQ (e.getHeight(), juce::roundToInt (720.0f * scale));
        // The scale is saved only after this wait, and from the timer. The clock therefore has to
        // move before the callback is called by hand.
        now += VelmorEditor::scaleAnswerMs;
        e.timerCallback();
        EXPECT_NEAR (loadWindowScale(), scale, 1.0e-6f);
    }
    editorHeader().settingsMenuResult (0);
    editorHeader().settingsMenuResult (first + 6); // beyond the last size
    // The last valid choice remains: a dismissed menu and an id past the six sizes both leave the
    // scale alone.
    EXPECT_EQ (processor->windowScale.load(), 1.15f);
    EXPECT_TRUE (editorHeader().buildSettingsMenu().containsAnyActiveItems());
}

TEST_F (HeaderTest, showPresetFolderCreatesTheFolderAndFailsQuietlyWithoutAnOpener)
{
    auto& h = openBar();
    const auto folder = getPresetsFolder();
    // The folder must not exist beforehand, or finding it afterwards would not show that the menu
    // item created it.
    ASSERT_FALSE (folder.exists());
    h.settingsMenuResult (ui::HeaderBar::settingsFolderItem); // without a desktop opener nothing opens, and nothing breaks
    EXPECT_TRUE (folder.isDirectory());
    // Messages posted by the attempt to open the folder are handled here, so a late failure still
    // falls inside this test.
    runMessages (50);
}

TEST_F (HeaderTest, aPresetFolderWhosePathAShellWouldRunIsOpenedWithoutAShell)
{
    // A documents folder whose name makes a shell run a command inside double quotes.
    const auto marker = juce::File::getCurrentWorkingDirectory().getChildFile ("velmor-shell-ran-" + juce::Uuid().toString());
    // The name holds both forms of command substitution, and its quote would end a quoted argument
    // early. The marker is given by file name only, since a folder name cannot contain a path
    // separator; a command run in the inherited working directory would create it exactly where
    // marker looks.
    const auto odd = home.folder.getChildFile ("a \"$(touch " + marker.getFileName() + ")\" `touch " + marker.getFileName() + "`");
    ASSERT_TRUE (odd.createDirectory());
    ::setenv ("HOME", odd.getFullPathName().toRawUTF8(), 1);
    // If the presets folder did not move under the odd name, the test would pass without trying
    // that name at all.
    ASSERT_TRUE (getPresetsFolder().isAChildOf (odd));

    ui::showPresetFolder();
    juce::Thread::sleep (300); // time for any child process to have run
    EXPECT_FALSE (marker.exists());
    // Cleans up after a failed expectation, so the working directory keeps no stray file.
    marker.deleteFile();
    // The odd name must not stop the normal work either: the folder still has to be created under
    // it.
    EXPECT_TRUE (getPresetsFolder().isDirectory());
    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
}

TEST_F (HeaderTest, helpTextsNameEachControl)
{
    // A bar reads these texts from component properties. A property that is not set reads as an
    // empty string, so the previous button's expected "" means that it has a title only.
    auto& h = openBar();
    const auto title = [] (juce::Component& c) { return c.getProperties()["helpTitle"].toString(); };
    const auto text = [] (juce::Component& c) { return c.getProperties()["help"].toString(); };
    EXPECT_EQ (title (h.previousButton), "Previous preset");
    EXPECT_EQ (text (h.previousButton), "");
    EXPECT_EQ (title (h.presetBox), "Presets");
    EXPECT_EQ (text (h.presetBox),
               "Ready-made starting points, sorted by use. Your own are saved in Documents / Velmor / Presets.");
    EXPECT_EQ (text (h.slotBButton), "Two settings to compare. Each slot remembers its own.");
    EXPECT_EQ (text (h.copyButton), "Copy this slot's settings to the other slot.");
    EXPECT_EQ (title (h.redoButton), "Redo");
    EXPECT_EQ (text (h.linkChip), "Let other Velmor instances be the key, with no sidechain routing. Click to choose a group.");
    EXPECT_TRUE (text (h.settingsButton).contains ("window size"));
    EXPECT_TRUE (text (h.settingsButton).contains ("preset folder"));
    EXPECT_EQ (text (h.bypassButton), "Hear the music without Velmor. Switches smoothly and keeps the latency.");
    EXPECT_EQ (text (h.guideButton), "How Velmor works, on one page.");
}

//==============================================================================
// Pictures

TEST_F (HeaderTest, chipDotsAndTheSelectedSlotAreDrawnAsTheStateSays)
{
    auto& h = openBar();
    const auto background = ui::Palette::background;

    // No key: an outlined ring, empty inside. A key: the halo and the filled dot.
    auto none = takePicture (h.keyChip, "chip-key-none");
    EXPECT_LE (colourDistance (none.getPixelAt (13, 14), background), 2);
    processor->engine.display.keyConnected = true;
    processor->engine.display.keyPeakDb = -6.0f;
    h.refresh();
    auto level = takePicture (h.keyChip, "chip-key-level");
    EXPECT_LE (colourDistance (level.getPixelAt (13, 14), ui::Palette::textBright), 2);
    // The halo is translucent, so the expected colour is its mix with the background: the bright
    // colour at 56/255 over it.
    const auto halo = over (background, ui::Palette::textBright.withAlpha (static_cast<juce::uint8> (56)));
    EXPECT_LE (colourDistance (level.getPixelAt (8, 14), halo), 3); // inside the halo, outside the dot

    // A selected slot: white at 20/255 (and the sheen along its top); the other has no fill.
    auto a = takePicture (h.slotAButton, "slot-a-selected");
    auto b = takePicture (h.slotBButton, "slot-b");
    // Slot A is the active one from the start, so no click is needed to compare a selected button
    // with an unselected one.
    EXPECT_LE (colourDistance (a.getPixelAt (3, 15), over (background, juce::Colours::white.withAlpha (static_cast<juce::uint8> (20)))), 2);
    EXPECT_LE (colourDistance (b.getPixelAt (3, 15), background), 2);
}

TEST_F (HeaderTest, pictureOfTheHeaderWithALongName)
{
    auto& h = openBar();
    processor->presets.currentName = "Dialogue over a dense music bed, late night";
    processor->engine.display.keyConnected = true;
    processor->engine.display.keyPeakDb = -12.4f;
    set ("link", 2.0f);
    processor->sendersHeard = 1;
    h.refresh();
    const auto picture = takePicture (h, "header-long-name");

    // The divider: a 1 x 18 strip of white at 18/255 over the background.
    const auto divider = over (ui::Palette::background, juce::Colours::white.withAlpha (static_cast<juce::uint8> (18)));
    // Three pixels pin the strip down: one inside it, one a column to the right to show that it is
    // a single pixel wide, and one higher up in the same column to show that it does not fill the
    // bar's height.
    EXPECT_LE (colourDistance (picture.getPixelAt (983, 30), divider), 2);
    EXPECT_LE (colourDistance (picture.getPixelAt (984, 30), ui::Palette::background), 2);
    EXPECT_LE (colourDistance (picture.getPixelAt (983, 20), ui::Palette::background), 2);
    // Inside the A/B frame, away from the buttons' text: white at 9/255, plus A's selected fill.
    const auto frame = over (ui::Palette::background, juce::Colours::white.withAlpha (static_cast<juce::uint8> (9)));
    // This point lies inside slot B's button, 28 into its width of 30. B is not selected and draws
    // no fill, so only the frame's own tint is seen over the background.
    EXPECT_LE (colourDistance (picture.getPixelAt (306, 32), frame), 2);
}
} // namespace
} // namespace velmor::testing
