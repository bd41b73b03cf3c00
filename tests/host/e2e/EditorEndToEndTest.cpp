// The whole editor tried as a user tries it: Velmor.vst3 in the test program's VST3 host, its
// editor in a real top-level window on the virtual X server while music and a key run through
// it, driven with the pointer and the keyboard through the X server. What each step changed is
// read through the host (parameter values, the state it would store), never from the editor.
// Screenshots land in e2e-pictures/ beside the test program.
#include "tests/host/e2e/EditorSession.h"
#include "tests/host/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::host::e2e
{
namespace
{
// Design coordinates of what the steps press (the editor lays itself out in 1120 x 720).
const juce::Point<float> ringCentre { 560.0f, 572.0f };
const juce::Point<float> mixKnobFace { 838.0f, 552.0f };
const juce::Point<float> mixKnobValue { 838.0f, 615.0f };
const juce::Point<float> tabCentres[] = { { 411.5f, 676.0f }, { 493.5f, 676.0f }, { 581.0f, 676.0f }, { 659.5f, 676.0f }, { 721.0f, 676.0f } };
const char* const pageFiles[] = { "page-sensitivity", "page-timing", "page-frequencies", "page-key", "page-stereo" };
const juce::Point<float> undoButton { 177.0f, 32.0f };
const juce::Point<float> redoButton { 211.0f, 32.0f };
const juce::Point<float> slotA { 263.0f, 32.0f };
const juce::Point<float> slotB { 293.0f, 32.0f };
const juce::Point<float> copyButton { 334.0f, 32.0f };
const juce::Point<float> presetBox { 560.0f, 31.0f };
const juce::Point<float> guideButton { 1047.0f, 32.0f };
const juce::Point<float> resizeCorner { 1112.0f, 712.0f };
const juce::Point<float> lowLimitLine { 372.0f, 264.0f }; // the spectrum's low limit at 200 Hz
const juce::Point<float> awayFromEverything { 560.0f, 706.0f }; // the status strip

/** The session's child of this type, or null. */
const juce::XmlElement* part (const juce::XmlElement* session, const char* type)
{
    return session != nullptr ? session->getChildByName (type) : nullptr;
}

int storedPage (EditorSession& s)
{
    const auto session = s.stored();
    const auto* ui = part (session.get(), "UI");
    return ui != nullptr ? ui->getIntAttribute ("page", -99) : -99;
}

double storedScale (EditorSession& s)
{
    const auto session = s.stored();
    const auto* ui = part (session.get(), "UI");
    return ui != nullptr ? ui->getDoubleAttribute ("scale", -1.0) : -1.0;
}

#define E2E_PRECONDITIONS()                                                                   \
    if (! hostDisplay().isRunning())                                                          \
        GTEST_SKIP() << "no virtual X server: " << hostDisplay().failure();                  \
    if (const auto missing = missingTools(); missing.isNotEmpty())                            \
        GTEST_SKIP() << missing;

TEST (HostEditorEndToEnd, opensAtThreeScalesAndShowsEachPageFromTheTabBar)
{
    E2E_PRECONDITIONS()
    EditorSession s;
    ASSERT_TRUE (s.ok());
    ASSERT_TRUE (s.openEditor());
    EXPECT_EQ (storedPage (s), -1) << "a new instance opens with the page area closed";

    for (const float scale : { 0.6f, 2.0f, 1.0f })
    {
        s.resizeTo (scale);
        EXPECT_NEAR (s.scale(), scale, 0.002f);
        EXPECT_NEAR (storedScale (s), scale, 0.002) << "the host would not store the scale it shows";
        ASSERT_TRUE (s.moveTo (awayFromEverything, 300)); // the status strip shows its default text
        EXPECT_TRUE (s.screenshot ("editor-" + juce::String (scale, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")))
            << "no painted screenshot at scale " << scale;
    }

    // The README's picture: the window at scale 1, made small (docs/editor.png is a copy).
    EXPECT_TRUE (runCommand ("/usr/bin/convert " + pictureFolder().getChildFile ("editor-1.png").getFullPathName().quoted ('\'')
                             + " -resize 672x432 -colors 128 PNG8:"
                             + pictureFolder().getChildFile ("readme-editor.png").getFullPathName().quoted ('\'')));

    for (int page = 0; page < 5; ++page)
    {
        SCOPED_TRACE (pageFiles[page]);
        ASSERT_TRUE (s.click (tabCentres[page], 500));
        EXPECT_EQ (storedPage (s), page);
        ASSERT_TRUE (s.moveTo (awayFromEverything));
        EXPECT_TRUE (s.screenshot (pageFiles[page]));
    }
    // The open tab closes the page area again.
    ASSERT_TRUE (s.click (tabCentres[4], 500));
    EXPECT_EQ (storedPage (s), -1);
}
/** Waits out the editor's undo commit (a timer of 250 ms after the gesture ends). */
void waitForUndoCommit (EditorSession& s)
{
    ASSERT_TRUE (s.moveTo (awayFromEverything, 600));
}

TEST (HostEditorEndToEnd, ringKnobWheelsAndTypedValueEachMakeOneUndoEntry)
{
    E2E_PRECONDITIONS()
    EditorSession s;
    ASSERT_TRUE (s.ok());
    ASSERT_TRUE (s.openEditor());
    const juce::StringArray ids { "target", "mix", "output", "edgelo" };
    const auto values = [&]
    {
        juce::Array<float> v;
        for (const auto& id : ids)
            v.add (s.value (id));
        return v;
    };
    juce::Array<juce::Array<float>> history { values() };

    // The ring, dragged down by 60 px: the clarity target falls.
    ASSERT_TRUE (s.drag (ringCentre, ringCentre + juce::Point<float> (0.0f, 60.0f)));
    waitForUndoCommit (s);
    EXPECT_LT (s.value ("target"), history.getLast()[0]) << "the ring's drag left the target at " << s.text ("target");
    history.add (values());

    // The Mix knob, dragged down by 40 px.
    ASSERT_TRUE (s.drag (mixKnobFace, mixKnobFace + juce::Point<float> (0.0f, 40.0f)));
    waitForUndoCommit (s);
    EXPECT_LT (s.value ("mix"), history.getLast()[1]) << "the knob's drag left the mix at " << s.text ("mix");
    EXPECT_EQ (s.value ("target"), history.getLast()[0]);
    history.add (values());

    // A wheel notch up on the Output knob (one notch: turns spread over several of the
    // editor's 250 ms commit periods make one entry per period).
    ASSERT_TRUE (s.wheel ({ 930.0f, 552.0f }, 1));
    waitForUndoCommit (s);
    EXPECT_GT (s.value ("output"), history.getLast()[2]) << "the wheel left the output at " << s.text ("output");
    history.add (values());

    // A wheel notch down on the spectrum's low limit line: its fade narrows.
    ASSERT_TRUE (s.wheel (lowLimitLine, -1));
    waitForUndoCommit (s);
    EXPECT_LT (s.value ("edgelo"), history.getLast()[3]) << "the wheel on the spectrum left the low fade at " << s.text ("edgelo");
    history.add (values());

    // A value typed into the Mix knob: a double-click on its value opens the entry.
    ASSERT_TRUE (s.doubleClick (mixKnobValue, 400));
    ASSERT_TRUE (s.screenshot ("value-entry"));
    ASSERT_TRUE (s.key ("ctrl+a"));
    ASSERT_TRUE (s.type ("42"));
    ASSERT_TRUE (s.key ("Return"));
    EXPECT_EQ (s.text ("mix"), "42");
    // Keys make no undo entry of their own: the next click in the window commits the change.
    ASSERT_TRUE (s.click (awayFromEverything));
    waitForUndoCommit (s);
    history.add (values());

    // Undo steps back one change at a time, redo forward again.
    for (int step = history.size() - 2; step >= 0; --step)
    {
        SCOPED_TRACE ("undo to state " + juce::String (step));
        ASSERT_TRUE (s.click (undoButton, 300));
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_NEAR (s.value (ids[i]), history[step][i], 1.0e-4f) << ids[i];
    }
    for (int step = 1; step < history.size(); ++step)
    {
        SCOPED_TRACE ("redo to state " + juce::String (step));
        ASSERT_TRUE (s.click (redoButton, 300));
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_NEAR (s.value (ids[i]), history[step][i], 1.0e-4f) << ids[i];
    }
}
/** The stored value of a parameter in the session's parameter tree. */
double storedParameter (const juce::XmlElement& session, const juce::String& id)
{
    if (const auto* parameters = session.getChildByName ("VelmorState"))
        for (const auto* p : parameters->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return p->getDoubleAttribute ("value");
    return std::nan ("");
}

/** The stored value of a parameter in slot A (0) or B (1); NaN when the slot is empty. */
double storedSlotValue (const juce::XmlElement& session, int slot, const juce::String& id)
{
    if (const auto* ab = session.getChildByName ("AB"))
        for (const auto* s : ab->getChildWithTagNameIterator ("Slot"))
            if (s->getIntAttribute ("index") == slot)
                if (const auto* sound = s->getChildByName ("Sound"))
                    if (sound->hasAttribute (id))
                        return sound->getDoubleAttribute (id);
    return std::nan ("");
}

juce::String storedPresetName (const juce::XmlElement& session)
{
    const auto* preset = session.getChildByName ("Preset");
    return preset != nullptr ? preset->getStringAttribute ("name") : juce::String ("(none)");
}

TEST (HostEditorEndToEnd, presetMenuSaveOverlayAndTheTwoSlotsChangeWhatTheHostStores)
{
    E2E_PRECONDITIONS()
    const auto presetFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("Velmor/Presets/Late night dialogue.velmor");
    presetFile.deleteFile();

    EditorSession s;
    ASSERT_TRUE (s.ok());
    ASSERT_TRUE (s.openEditor());

    // A factory preset from the menu: "Default" first, then the Voice section's first entry.
    ASSERT_TRUE (s.click (presetBox, 600));
    ASSERT_TRUE (s.key ("Down Down Return", 600));
    {
        const auto session = s.stored();
        ASSERT_NE (session, nullptr);
        EXPECT_EQ (storedPresetName (*session), "Vocal over pad");
        EXPECT_DOUBLE_EQ (storedParameter (*session, "depth"), 8.0);
        EXPECT_DOUBLE_EQ (storedParameter (*session, "threshold"), -54.0);
    }
    ASSERT_TRUE (s.screenshot ("preset-loaded"));

    // Saved as a user preset through the save overlay: from the menu's end, "Save preset...".
    ASSERT_TRUE (s.click (presetBox, 600));
    ASSERT_TRUE (s.key ("Up Up Up Return", 600));
    ASSERT_TRUE (s.type ("Late night dialogue"));
    ASSERT_TRUE (s.screenshot ("save-overlay"));
    ASSERT_TRUE (s.key ("Return", 600));
    EXPECT_TRUE (presetFile.existsAsFile()) << presetFile.getFullPathName();
    EXPECT_EQ (storedPresetName (*s.stored()), "Late night dialogue");

    // Slot B: a fresh slot takes the current sound; a change there leaves A alone.
    const auto mixInA = s.value ("mix");
    ASSERT_TRUE (s.click (slotB, 400));
    ASSERT_TRUE (s.drag (mixKnobFace, mixKnobFace + juce::Point<float> (0.0f, 40.0f)));
    waitForUndoCommit (s);
    const auto mixInB = s.value ("mix");
    EXPECT_LT (mixInB, mixInA);
    {
        const auto session = s.stored();
        EXPECT_EQ (session->getChildByName ("AB")->getIntAttribute ("active"), 1);
        EXPECT_DOUBLE_EQ (storedSlotValue (*session, 0, "mix"), 100.0);
    }
    // Back to A: its sound returns.
    ASSERT_TRUE (s.click (slotA, 400));
    EXPECT_FLOAT_EQ (s.value ("mix"), mixInA);
    EXPECT_EQ (s.stored()->getChildByName ("AB")->getIntAttribute ("active"), 0);
    // A copied onto B: both slots hold A's sound, A stays active.
    ASSERT_TRUE (s.click (copyButton, 400));
    {
        const auto session = s.stored();
        EXPECT_DOUBLE_EQ (storedSlotValue (*session, 1, "mix"), storedSlotValue (*session, 0, "mix"));
        EXPECT_EQ (session->getChildByName ("AB")->getIntAttribute ("active"), 0);
    }
    ASSERT_TRUE (s.click (slotB, 400));
    EXPECT_FLOAT_EQ (s.value ("mix"), mixInA) << "B did not receive A's sound";
    presetFile.deleteFile();
}

/** Mean absolute difference of two equally sized pictures' red, green and blue, 0..255. */
double pictureDifference (const juce::File& a, const juce::File& b)
{
    const auto x = juce::ImageFileFormat::loadFrom (a), y = juce::ImageFileFormat::loadFrom (b);
    if (! x.isValid() || x.getBounds() != y.getBounds())
        return -1.0;
    double sum = 0.0;
    long n = 0;
    for (int py = 0; py < x.getHeight(); py += 5)
        for (int px = 0; px < x.getWidth(); px += 5, ++n)
        {
            const auto p = x.getPixelAt (px, py), q = y.getPixelAt (px, py);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * static_cast<double> (n));
}

TEST (HostEditorEndToEnd, guideOpensAndClosesAndTheCornerResizesTheStoredScale)
{
    E2E_PRECONDITIONS()
    EditorSession s;
    ASSERT_TRUE (s.ok());
    ASSERT_TRUE (s.openEditor());
    const auto folder = pictureFolder();

    ASSERT_TRUE (s.screenshot ("guide-before"));
    ASSERT_TRUE (s.click (guideButton, 500));
    ASSERT_TRUE (s.screenshot ("guide"));
    ASSERT_TRUE (s.click ({ 300.0f, 650.0f }, 500)); // a press anywhere closes it
    ASSERT_TRUE (s.moveTo (awayFromEverything, 300));
    ASSERT_TRUE (s.screenshot ("guide-closed"));
    EXPECT_GT (pictureDifference (folder.getChildFile ("guide-before.png"), folder.getChildFile ("guide.png")), 10.0)
        << "the guide did not cover the window";
    EXPECT_LT (pictureDifference (folder.getChildFile ("guide-before.png"), folder.getChildFile ("guide-closed.png")), 5.0)
        << "the guide did not close";

    // The corner grip dragged 224 px right and 144 px down: 1.2 times the design size, and
    // the host would store that scale.
    ASSERT_NEAR (s.scale(), 1.0f, 0.002f);
    ASSERT_TRUE (s.drag (resizeCorner, resizeCorner + juce::Point<float> (224.0f, 144.0f), 600));
    EXPECT_NEAR (s.scale(), 1.2f, 0.002f) << "the window is " << s.scale() << " times its design size";
    EXPECT_NEAR (s.instance().getActiveEditor()->getHeight() * 1120.0f / 720.0f, s.instance().getActiveEditor()->getWidth(), 2.0f)
        << "the aspect ratio was lost";
    EXPECT_NEAR (storedScale (s), s.scale(), 0.002);
    ASSERT_TRUE (s.screenshot ("resized-by-corner"));
    s.resizeTo (1.0f); // closed at the size it opened with: the start file keeps its scale
}
} // namespace
} // namespace velmor::host::e2e
