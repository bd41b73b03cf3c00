// The spectrum view's guidance against a real processor: the card for each host profile, key
// state, Link group and role and Link counts, the role buttons and what they set, the status
// line and the picture's hover help.
#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"
#include "tests/ui/views/SpectrumProbe.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/HostProfile.h"
#include "ui/views/SpectrumView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace velmor
{
namespace
{
/** The text in typographic double quotation marks, spelled out here. */
juce::String q (const juce::String& text)
{
    // The marks are UTF-8 bytes, so they go through CharPointer_UTF8; juce::String's plain char
    // constructor expects ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9c")) + text + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"));
}

// The states of the key input. arrange() turns each into the processor's connected and mirror
// flags and, for the two present states, a level in one band. For mirrors only the mirror flag is
// set and connected stays false.
enum class Key
{
    none,      // nothing routed
    silent,    // routed, connected, silent
    mirrors,   // the sidechain carries the track itself
    present,   // a band above -100 dB
    presentAndMirrored // a band above -100 dB while the mirror flag is set
};

// One situation and the card it should bring up. The fields up to receivers are the input that
// arrange() applies; title, text and buttons are only compared. Tests that need the input alone
// leave the title and text empty.
struct Case
{
    const char* name;
    int profile; // 0 Live, 4 Reaper, 8 Premiere Pro, 10 Final Cut Pro, 11 GarageBand, 12 your DAW
    Key key;
    // Goes straight into the link parameter, whose values 1 to 4 are the groups that the texts
    // call A to D.
    int link; // 0 off, 1..4 A..D
    bool send;
    int senders, receivers;
    const char* title; // empty: no card
    juce::String text;
    bool buttons;
};

// The rows also fix which condition wins. With Link on and receiving, the card waits for Link even
// if a silent sidechain is routed. A sender that is heard removes the card even with Link off, and
// a present key outweighs the mirror flag. Sending to nobody brings up a card in Premiere Pro and
// GarageBand but not in the generic DAW, and one receiver is enough to remove it.
const Case cases[] {
    { "standaloneNoKey", 12, Key::none, 0, false, 0, 0, "No key yet",
      "Route the track Velmor should make room for to Velmor's sidechain input. No sidechain in your app? Use Link: a "
      "second Velmor on that track set to Send.",
      false },
    { "liveSilentKey", 0, Key::silent, 0, false, 0, 0, "Waiting for the key",
      "Play the key track, or check Audio From in Live's Sidechain section.", false },
    { "reaperKeyIsTheTrack", 4, Key::mirrors, 0, false, 0, 0, "The sidechain is this track itself",
      "Send another track to this track's channels 3/4.", false },
    { "premiereNoKey", 8, Key::none, 0, false, 0, 0, "Which track is this?",
      "Premiere Pro can't send a sidechain to plug-ins, so Velmors link up instead. Put one on the dialogue and one on "
      "the music, and tell each which it is.",
      true },
    { "garageBandNoKey", 11, Key::none, 0, false, 0, 0, "Which track is this?",
      "GarageBand can't send a sidechain to plug-ins, so Velmors link up instead. Put one on the vocal and one on the "
      "music, and tell each which it is.",
      true },
    { "dawWaitingForLinkB", 12, Key::none, 2, false, 0, 0, "Waiting for Link B",
      "Play, or set a Velmor on the key track to send in group B.", false },
    { "premiereWaitingForLinkA", 8, Key::none, 1, false, 0, 0, "Waiting for the dialogue",
      "Play, or put Velmor on the dialogue track too and click " + q ("This is the dialogue")
          + " there (or set its Link to Send in group A).",
      false },
    { "finalCutWaitingForLinkC", 10, Key::silent, 3, false, 0, 0, "Waiting for the dialogue",
      "Play, or put Velmor on the dialogue clip too and click " + q ("This is the dialogue")
          + " there (or set its Link to Send in group C).",
      false },
    { "premiereSendingToNobody", 8, Key::none, 1, true, 0, 0, "Now the music",
      "This Velmor sends the dialogue to Link A and leaves this track as it is. Put Velmor on the music too and click "
          + q ("This is the music") + " there.",
      false },
    { "garageBandSendingToD", 11, Key::present, 4, true, 0, 0, "Now the music",
      "This Velmor sends the vocal to Link D and leaves this track as it is. Put Velmor on the music too and click "
          + q ("This is the music") + " there.",
      false },
    { "premiereSendingToOne", 8, Key::none, 1, true, 0, 1, "", {}, false },
    { "dawSendingWithTwoReceivers", 12, Key::none, 1, true, 0, 2, "", {}, false },
    { "dawSendingToNobody", 12, Key::none, 1, true, 0, 0, "", {}, false },
    { "dawReceivingASender", 12, Key::none, 1, false, 1, 0, "", {}, false },
    { "premiereLinkOffButSenderHeard", 8, Key::none, 0, false, 1, 0, "", {}, false },
    { "dawKeyPresent", 12, Key::present, 0, false, 0, 0, "", {}, false },
    { "liveKeyPresentButMirrorFlag", 0, Key::presentAndMirrored, 0, false, 0, 0, "", {}, false },
};

// Runs the view with a chosen host instead of the one the tests happen to run in. SpectrumProbe
// opens the view's inner state, and the profile, the key levels and the hover are set through it.
class SpectrumGuidanceTest : public testing::ProcessorFixture
{
protected:
    SpectrumGuidanceTest()
    {
        // Each profile is built from its index, so the numbers in the Case rows are the places in
        // this array.
        for (int i = 0; i < (int) profiles.size(); ++i)
            profiles[(size_t) i] = ui::buildHostProfile (i);
        view->setSize (1120, 376);
    }

    // Makes a fresh view for a host. The profile is put in place before the size and the guidance
    // are set, so that the layout, the button captions and the card are worked out with that
    // host's words.
    std::unique_ptr<ui::SpectrumView> rebuiltWith (int index)
    {
        auto v = std::make_unique<ui::SpectrumView> (*processor);
        // The view holds a pointer into the fixture's array and no copy, so the array has to
        // outlive every view made here.
        ui::SpectrumProbe::hostProfile (*v) = &profiles[(size_t) index];
        v->setSize (1120, 376);
        v->updateGuidance();
        return v;
    }

    // Puts the processor and a new view into the given situation. Tests run through many
    // situations on one processor, so each input is written both ways, on and off, and nothing is
    // left over from the row before.
    void arrange (const Case& c)
    {
        // The view comes first because the shown key levels belong to it. A level written for an
        // earlier row goes away with the old view and needs no clearing.
        view = rebuiltWith (c.profile);
        set (ids::link, (float) c.link);
        set (ids::linkrole, c.send ? 1.0f : 0.0f);
        processor->sendersHeard = c.senders;
        processor->receiversFed = c.receivers;
        processor->keyMirrorsInput = c.key == Key::mirrors || c.key == Key::presentAndMirrored;
        processor->engine.display.keyConnected = c.key == Key::silent || c.key == Key::present || c.key == Key::presentAndMirrored;
        // -60 dB is well above the -100 dB from which a band counts as present. One band is
        // enough.
        if (c.key == Key::present || c.key == Key::presentAndMirrored)
            ui::SpectrumProbe::shownKeyDb (*view)[30] = -60.0f;
        // A second update is needed: the one in rebuiltWith() still saw the parameters and flags
        // of the situation before.
        view->updateGuidance();
    }

    // Declared before the view so that it is destroyed after it; the view may point into this
    // array until its end.
    std::array<ui::HostProfile, 13> profiles;
    std::unique_ptr<ui::SpectrumView> view = std::make_unique<ui::SpectrumView> (*processor);
};

TEST_F (SpectrumGuidanceTest, eachSituationShowsItsCardInTheHostsWords)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        arrange (c);
        // The card is checked twice: as worked out from the present state, and as kept by the view
        // since the last update. The buttons' visibility has to follow the same result.
        const auto g = view->computeGuidance();
        EXPECT_EQ (g.title, c.title);
        EXPECT_EQ (g.text, c.text);
        EXPECT_EQ (g.showRoleButtons, c.buttons);
        EXPECT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, c.title);
        EXPECT_EQ (ui::SpectrumProbe::keyRoleButton (*view).isVisible(), c.buttons);
        EXPECT_EQ (ui::SpectrumProbe::musicRoleButton (*view).isVisible(), c.buttons);
    }
}

TEST_F (SpectrumGuidanceTest, theKeyButtonNamesTheHostsKeyAndTheButtonsSitInTheCard)
{
    for (const auto& [profile, caption] : { std::pair { 8, "This is the dialogue" }, std::pair { 11, "This is the vocal" } })
    {
        // The expected title and text are left empty here, as arrange() does not read them.
        arrange ({ "", profile, Key::none, 0, false, 0, 0, "", {}, true });
        EXPECT_EQ (ui::SpectrumProbe::keyRoleButton (*view).getButtonText(), caption);
        const auto card = ui::SpectrumProbe::guidanceTextBounds (*view);
        const auto key = ui::SpectrumProbe::keyRoleButton (*view).getBounds(), music = ui::SpectrumProbe::musicRoleButton (*view).getBounds();
        EXPECT_EQ (key.getBottom(), juce::roundToInt (card.getBottom()) - 2);
        EXPECT_EQ (music.getX(), key.getRight() + 12);
        // The pair of buttons is centred in the card. Halving whole pixels and rounding the card's
        // centre can each lose a fraction, hence the tolerance of 1 px.
        EXPECT_LE (std::abs ((key.getX() + music.getRight()) / 2 - juce::roundToInt (card.getCentreX())), 1);
        EXPECT_TRUE (card.contains (key.toFloat()));
    }
}

TEST_F (SpectrumGuidanceTest, theRoleButtonsSetGroupAAndTheRoleAndHandOutTheSpeechPresetOnlyOnAFreshDefault)
{
    // A video editor, the untouched "Default" preset: the music role takes the speech preset.
    arrange ({ "", 8, Key::none, 0, false, 0, 0, "", {}, true });
    // Created after arrange(), which writes link and linkrole itself; those gestures would spoil
    // the counts below.
    testing::ParameterRecorder recorder (*processor);
    // The handler is called directly, so the test needs neither a window nor a message loop for a
    // click.
    ui::SpectrumProbe::musicRoleButton (*view).onClick();
    EXPECT_EQ (get (ids::link), 1.0f);
    EXPECT_EQ (get (ids::linkrole), 0.0f);
    // std::count compares whole strings, so "begin link" does not take in "begin linkrole".
    EXPECT_EQ (std::count (recorder.events.begin(), recorder.events.end(), "begin link"), 1);
    EXPECT_EQ (std::count (recorder.events.begin(), recorder.events.end(), "begin linkrole"), 1);
    EXPECT_EQ (processor->presets.currentName, "Dialogue over music");
    // Receiving with nothing heard: the card says so, and that the preset is set for speech.
    EXPECT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, "Waiting for the dialogue");
    EXPECT_TRUE (ui::SpectrumProbe::shownGuidance (*view).text.endsWith (" This one is set for speech: the preset " + q ("Dialogue over music") + "."));
    // Choosing a role turns Link on, and with it the question and both buttons disappear. The
    // handler of the hidden button can still be called, and the next step uses that to change the
    // role.
    EXPECT_FALSE (ui::SpectrumProbe::keyRoleButton (*view).isVisible());

    // The key role sends; no preset is touched.
    ui::SpectrumProbe::keyRoleButton (*view).onClick();
    EXPECT_EQ (get (ids::link), 1.0f);
    EXPECT_EQ (get (ids::linkrole), 1.0f);
    // No receiver has been reported, so the sender's card asks for the Velmor on the music next.
    EXPECT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, "Now the music");
}

// Two conditions guard the preset change, and each is broken in turn: first the sound was altered
// in a video editor, then the preset counts as untouched but the host is a music host. In both
// cases the current preset has to stay.
TEST_F (SpectrumGuidanceTest, aChangedDefaultOrAMusicHostKeepsTheSound)
{
    set (ids::depth, 7.0f); // "Default", changed
    ASSERT_TRUE (processor->presets.isModified());
    arrange ({ "", 8, Key::none, 0, false, 0, 0, "", {}, true });
    // false is the music role, the same as a press on the music button; linkrole becomes 0, which
    // means receive.
    view->setRole (false);
    EXPECT_EQ (processor->presets.currentName, "Default");
    EXPECT_EQ (get (ids::depth), 7.0f);

    // Takes the present sound, depth 7 included, as the unmodified state. From here on the host
    // alone can be the reason for keeping the preset.
    processor->presets.markUnmodified();
    arrange ({ "", 11, Key::none, 0, false, 0, 0, "", {}, true }); // GarageBand is a music host
    view->setRole (false);
    EXPECT_EQ (processor->presets.currentName, "Default");
    EXPECT_EQ (get (ids::linkrole), 0.0f);
}

TEST_F (SpectrumGuidanceTest, theRoleButtonsHelpSaysWhatTheyDo)
{
    // The help travels in the component's properties, under "help" and "helpTitle", and is read
    // from there as plain text.
    const auto help = [] (juce::Component& c) { return c.getProperties()["help"].toString(); };
    // The three views live side by side on one processor; only their host profiles differ. Live
    // shows no role buttons, but their help is filled in all the same.
    auto premiere = rebuiltWith (8), live = rebuiltWith (0); // each showing "Which track is this?" or not
    EXPECT_EQ (ui::SpectrumProbe::keyRoleButton (*premiere).getProperties()["helpTitle"].toString(), "This is the dialogue");
    // A music host's key is the vocal: the title says what the caption says.
    auto garageBand = rebuiltWith (11);
    EXPECT_EQ (ui::SpectrumProbe::keyRoleButton (*garageBand).getButtonText(), "This is the vocal");
    EXPECT_EQ (ui::SpectrumProbe::keyRoleButton (*garageBand).getProperties()["helpTitle"].toString(), "This is the vocal");
    EXPECT_EQ (help (ui::SpectrumProbe::keyRoleButton (*premiere)),
               "Makes this Velmor the key for Link group A: it passes this track through unchanged and tells the Velmors "
               "set to receive in group A what it hears.");
    const juce::String music = "Makes this Velmor receive Link group A: the music makes room for every Velmor that sends in group A.";
    EXPECT_EQ (help (ui::SpectrumProbe::musicRoleButton (*live)), music);
    // The sentence about the preset appears for a video editor only, in line with what the button
    // does there. In Live the text ends before it.
    EXPECT_EQ (help (ui::SpectrumProbe::musicRoleButton (*premiere)),
               music + " A new Velmor also takes the preset " + q ("Dialogue over music") + ", made for speech.");
}

TEST_F (SpectrumGuidanceTest, theStatusLineShowsBypassTheSendRoleAndTheListenMode)
{
    struct Status
    {
        float bypass, listen, link, role;
        int receivers;
        const char* text;
        juce::Colour dot;
    };
    // The rows show the order of precedence: bypass hides everything else, sending comes before
    // the listen mode, and the listen mode shows when the Velmor receives or Link is off. While
    // sending, the dot is lilac without a receiver and takes the accent colour from one receiver
    // on. The text also switches between "1 Velmor makes" and "2 Velmors make".
    const Status rows[] {
        { 0, 0, 0, 0, 0, "", {} },
        { 1, 2, 1, 1, 2, "Bypassed", ui::Palette::amber },
        { 0, 1, 0, 0, 0, "Hearing only what Velmor takes away", ui::Palette::lilac },
        { 0, 2, 0, 0, 0, "Hearing the key", ui::Palette::textBright },
        { 0, 1, 1, 1, 0, "Sending to Link A, not changing this track (no receiver yet)", ui::Palette::lilac },
        { 0, 0, 2, 1, 1, "Sending to Link B, not changing this track (1 Velmor makes room)", ui::Palette::accent },
        { 0, 0, 1, 1, 2, "Sending to Link A, not changing this track (2 Velmors make room)", ui::Palette::accent },
        { 0, 2, 3, 0, 2, "Hearing the key", ui::Palette::textBright }, // receiving: the listen mode
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        set (ids::bypass, r.bypass);
        set (ids::listen, r.listen);
        set (ids::link, r.link);
        set (ids::linkrole, r.role);
        processor->receiversFed = r.receivers;
        const auto [text, dot] = view->statusLineText();
        EXPECT_EQ (text, r.text);
        // With no text there is no dot to show, so its colour is left open in the first row.
        if (text.isNotEmpty())
        {
            EXPECT_EQ (dot, r.dot);
        }
    }
}

TEST_F (SpectrumGuidanceTest, aChangeOfReceiversAloneRepaintsTheCardAndTheStatusLine)
{
    arrange ({ "", 8, Key::none, 1, true, 0, 0, "", {}, false });
    view->advance (1.0 / 60.0);
    // Stands in for a real paint: the view notes the present state as drawn, and needsRepaint()
    // compares with it from then on. The assertion after it makes sure that nothing else is
    // pending.
    view->storePaintedState();
    ASSERT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, "Now the music");
    ASSERT_FALSE (view->needsRepaint());

    processor->receiversFed = 1;
    // Asked before the next advance(), so the change in the count must be noticed by itself. The
    // advance() that follows then renews the card without a call to updateGuidance().
    EXPECT_TRUE (view->needsRepaint());
    view->advance (1.0 / 60.0);
    EXPECT_EQ (ui::SpectrumProbe::shownGuidance (*view).title, "");
}

TEST_F (SpectrumGuidanceTest, theHoverHelpExplainsWhatIsUnderThePointer)
{
    using View = ui::SpectrumView;
    struct Help
    {
        View::Side side;
        View::Grip grip;
        const char* title;
        const char* text;
    };
    // The side matters for the limit lines and the fade, but not for the two softness grips, which
    // share one text. With no side, the help is that of the whole picture, whatever part is set.
    const Help rows[] {
        { View::lowSide, View::limitLine, "Low limit", "Velmor works only above this line. Drag it. Hover shows its fade; click keeps the fade open; "
                             "scroll changes the fade's width." },
        { View::highSide, View::limitLine, "High limit", "Velmor works only below this line. Drag it. Hover shows its fade; click keeps the fade open; "
                              "scroll changes the fade's width." },
        { View::highSide, View::fadeWidthHandle, "Fade width", "Drag sideways: how far beyond the limit Velmor fades out. Double-click resets." },
        { View::lowSide, View::softnessHandle, "Fade softness", "Pull the curve up or down: soft shoulders, or a straight ramp. Double-click resets." },
        { View::highSide, View::softnessCurve, "Fade softness", "Pull the curve up or down: soft shoulders, or a straight ramp. Double-click resets." },
        { View::lowSide, View::fadeRegion, "Low fade", "Drag the diamond for its width and pull the curve for its softness. Scroll: width. "
                            "Shift-scroll: softness." },
        { View::noSide, View::fadeRegion, "The picture", "The glowing shape is your music and the fine glowing line is the key. Where the music steps "
                               "down under a faint line, Velmor is making room right now: the line is where the music was." },
    };
    for (const auto& r : rows)
    {
        // The hover state is written directly, which reaches each part without having to find its
        // place in the picture.
        ui::SpectrumProbe::hoverSide (*view) = r.side;
        ui::SpectrumProbe::hoverPart (*view) = r.grip;
        const auto [title, text] = view->getHelpUnderMouse();
        EXPECT_EQ (title, r.title);
        EXPECT_EQ (text, r.text);
    }

    // From a real move: over the high limit's line.
    testing::Mouse { *view }.move ({ view->frequencyToX (5000.0f) + 3.0f, 150.0f });
    EXPECT_EQ (view->getHelpUnderMouse().first, "High limit");
    // Segment 1 is the listen value 1, the one for which the status line says "Hearing only what
    // Velmor takes away".
    EXPECT_EQ (ui::SpectrumProbe::listenSelector (*view).getSegmentHelpTexts()[1], "Hear only what Velmor takes away from the music.");
    EXPECT_EQ (ui::SpectrumProbe::listenSelector (*view).caption, "Listen");
}

// The music button's help names this preset, so the name has to match an entry in the factory list
// exactly. Renaming it in one place alone makes this test fail.
TEST_F (SpectrumGuidanceTest, theDialoguePresetExistsAmongTheFactoryPresets)
{
    EXPECT_EQ (ui::getDialoguePresetName(), "Dialogue over music");
    // Equal addresses show that the function returns a reference to one lasting string, not a new
    // one on each call, so callers may keep the reference.
    EXPECT_EQ (&ui::getDialoguePresetName(), &ui::getDialoguePresetName());
    bool found = false;
    for (const auto& p : getFactoryPresets())
        found = found || ui::getDialoguePresetName() == p.name;
    EXPECT_TRUE (found);
}
} // namespace
} // namespace velmor
