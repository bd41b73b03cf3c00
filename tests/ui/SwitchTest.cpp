// The switch follows its parameter both ways: a click writes, the attachment calls back.
#include "ui/Switch.h"

#include "tests/ui/WidgetTestSupport.h"

namespace velmor::ui
{
namespace
{
using testing::GestureCounter;

struct SwitchTest : ::testing::Test
{
    testing::ParameterTree tree;
    juce::RangedAudioParameter& autosens = tree.parameter ("autosens");
    Switch widget { autosens, "Auto" };

    SwitchTest() { widget.setBounds (0, 0, 120, 24); }
    void click() { widget.mouseDown (testing::mouseAt (widget, { 15.0f, 12.0f }, testing::leftButton())); }
};

TEST_F (SwitchTest, followsTheParameterAtOnceAndOnEveryChange)
{
    EXPECT_TRUE (widget.isOn()); // autosens defaults to on
    int calls = 0;
    bool last = true;
    widget.onChange = [&] (bool on) { ++calls; last = on; };

    autosens.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (widget.isOn());
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (last);
}

TEST_F (SwitchTest, movingFromBelowToAboveHalfTurnsOnOnce)
{
    // A plain float parameter shows the threshold itself (a Toggle would snap 0.4 to 0).
    juce::AudioParameterFloat level (juce::ParameterID ("level", 1), "Level", 0.0f, 1.0f, 0.4f);
    Switch other (level, "Level");
    EXPECT_FALSE (other.isOn());
    int calls = 0;
    other.onChange = [&] (bool on)
    {
        ++calls;
        EXPECT_TRUE (on);
    };
    level.setValueNotifyingHost (0.6f);
    EXPECT_TRUE (other.isOn());
    EXPECT_EQ (calls, 1);
}

TEST_F (SwitchTest, clickWhileOnCallsOnClickWithFalseThenWritesZeroInOneGesture)
{
    GestureCounter gestures (autosens);
    std::vector<juce::String> events;
    widget.onClick = [&] (bool next)
    {
        events.push_back ("click " + juce::String (next ? "on" : "off") + " at " + juce::String (autosens.getValue()));
    };
    widget.onChange = [&] (bool on) { events.push_back (on ? "change on" : "change off"); };

    click();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0], "click off at 1"); // before the write
    EXPECT_EQ (events[1], "change off");
    EXPECT_EQ (autosens.getValue(), 0.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click();
    EXPECT_EQ (autosens.getValue(), 1.0f);
    EXPECT_EQ (gestures.begins, 2);
}

TEST_F (SwitchTest, onClickThatWritesTheSameParameterDoesNotTurnItBackOn)
{
    // A page leaving its automatic mode on a click: onClick itself sets autosens to 0 through
    // an attachment of its own, which calls the switch back before the switch writes.
    juce::ParameterAttachment page (autosens, [] (float) {}, nullptr);
    widget.onClick = [&] (bool) { page.setValueAsCompleteGesture (0.0f); };
    GestureCounter gestures (autosens);

    click();
    EXPECT_EQ (autosens.getValue(), 0.0f);
    EXPECT_FALSE (widget.isOn());
    EXPECT_EQ (gestures.begins, 1); // the page's; the switch finds nothing left to change
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (SwitchTest, picturesOfItsStates)
{
    // Track colours at (24, h/2), right of the off thumb and outside the label; thumb colours
    // at their centres. Drawn over the window background.
    widget.setBounds (0, 0, 30, 24); // no room for the label: only the track and thumb
    const auto bg = Palette::background;
    struct Case { const char* name; bool on; bool enabled; juce::Colour track; juce::Colour thumb; float thumbX; };
    const Case cases[] {
        { "switch_off", false, true, Palette::line, Palette::textMuted, 8.5f },
        { "switch_on", true, true, testing::over (bg, Palette::accent.withAlpha (0.85f)), Palette::inset, 21.5f },
        { "switch_on_disabled", true, false, testing::over (bg, Palette::accent.withAlpha (0.85f)), Palette::inset, 21.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        autosens.setValueNotifyingHost (c.on ? 1.0f : 0.0f);
        widget.setEnabled (c.enabled);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto picture = testing::takePicture (widget, juce::String (c.name) + "_x" + juce::String ((int) scale), scale);
            const int trackX = juce::roundToInt ((c.on ? 4.0f : 25.0f) * scale), y = juce::roundToInt (12.0f * scale) - 1;
            EXPECT_LE (testing::colourDistance (picture.getPixelAt (trackX, y), c.track), 2);
            EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) (c.thumbX * scale), y), c.thumb), 2);
            EXPECT_EQ (picture.getPixelAt (2, 1), bg); // above the track
        }
    }
}

TEST_F (SwitchTest, titleIsTheParameterName)
{
    EXPECT_EQ (widget.getTitle(), "Auto Sensitivity");
}
} // namespace
} // namespace velmor::ui
