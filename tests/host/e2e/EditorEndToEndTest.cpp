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
        EXPECT_TRUE (s.screenshot ("editor-" + juce::String (scale, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")))
            << "no painted screenshot at scale " << scale;
    }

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
} // namespace
} // namespace velmor::host::e2e
