// One rule for the change gestures a host sees from the editor's drags, checked on a spectrum
// limit, a knob, a Sensitivity handle and a Timing handle: a press or a click opens none, a
// drag opens its gestures when it first moves and ends them at the release, a double-click's
// reset is one gesture of its own, and every gesture changes something. Where a press hands
// the values over from Auto (the Start knob), that hand-over comes first, in gestures of its
// own that end before the drag's open.
#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/pages/SensitivityPage.h"
#include "ui/pages/TimingPage.h"
#include "ui/views/SpectrumView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace velmor::testing
{
namespace
{
enum class Action
{
    click,
    drag,
    doubleClick
};

const char* nameOf (Action a)
{
    return a == Action::click ? "click" : a == Action::drag ? "drag" : "double-click";
}

using Events = std::vector<std::string>;

/** The begin and end events only, in order. */
Events gesturesOf (const Events& events)
{
    Events out;
    for (const auto& e : events)
        if (e.rfind ("set ", 0) != 0)
            out.push_back (e);
    return out;
}

/** Every change lies inside an open gesture of its parameter, and every gesture changes its
    parameter at least once. */
void expectNoChangeOutsideAndNoEmptyGesture (const Events& events)
{
    std::map<std::string, int> changesInOpenGesture; // by parameter id, while its gesture is open
    for (const auto& e : events)
    {
        const auto space = e.find (' ');
        const auto kind = e.substr (0, space), id = e.substr (space + 1);
        if (kind == "begin")
        {
            EXPECT_EQ (changesInOpenGesture.count (id), 0u) << "a second begin of " << id;
            changesInOpenGesture[id] = 0;
        }
        else if (kind == "set")
        {
            ASSERT_EQ (changesInOpenGesture.count (id), 1u) << "a change of " << id << " outside its gesture";
            ++changesInOpenGesture[id];
        }
        else
        {
            ASSERT_EQ (changesInOpenGesture.count (id), 1u) << "an end of " << id << " without a begin";
            EXPECT_GT (changesInOpenGesture[id], 0) << "a gesture of " << id << " that changes nothing";
            changesInOpenGesture.erase (id);
        }
    }
    EXPECT_TRUE (changesInOpenGesture.empty()) << "a gesture left open";
}

/** The editor's controls on one processor, each at a value away from its default. */
struct Controls
{
    Controls()
    {
        spectrum.setSize (1120, 376);
        sensitivity.setBounds (0, 0, 840, 214);
        timing.setBounds (0, 0, 840, 214);
        set (ids::focuslo, 300.0f);
        set (ids::attack, 20.0f);
        set (ids::threshold, -60.0f);
        auto& display = processor->engine.display;
        display.autoStartShown = -40.5f;
        display.autoRangeShown = 20.25f;
        set (ids::autosens, 1.0f);
        sensitivity.refresh (1.0 / 60.0); // the Start knob shows Auto's value
    }

    void set (const char* id, float realValue)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<VelmorProcessor> processor = std::make_unique<VelmorProcessor>();
    ui::SpectrumView spectrum { *processor };
    ui::SensitivityPage sensitivity { *processor };
    ui::TimingPage timing { *processor };
};

struct Control
{
    const char* name;
    std::function<juce::Component& (Controls&)> component;
    std::function<juce::Point<float> (Controls&)> grab;
    juce::Point<float> dragBy;
    Events click, drag, doubleClick; // the begin and end events a host sees
};

const Events handOver { "begin threshold", "end threshold", "begin span", "end span", "begin autosens", "end autosens" };

Events operator+ (Events a, const Events& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (GesturePolicy, aPressOpensNothingADragOpensWhenItMovesAndADoubleClickResetsInOneGesture)
{
    using ui::MotionView;
    using ui::ResponseView;
    const Control controls[] {
        { "the spectrum's low limit", [] (Controls& c) -> juce::Component& { return c.spectrum; },
          [] (Controls& c) { return c.spectrum.limitHandlePosition (ui::SpectrumView::lowSide); },
          { 40.0f, 0.0f },
          {},
          { "begin focuslo", "end focuslo" },
          { "begin focuslo", "end focuslo" } },
        { "the Attack knob", [] (Controls& c) -> juce::Component& { return c.timing.getAttackKnob(); },
          [] (Controls& c) { return c.timing.getAttackKnob().getDialBounds().getCentre(); },
          { 0.0f, -30.0f },
          {},
          { "begin attack", "end attack" },
          { "begin attack", "end attack" } },
        { "the Start knob with Auto on", [] (Controls& c) -> juce::Component& { return c.sensitivity.getStartKnob(); },
          [] (Controls& c) { return c.sensitivity.getStartKnob().getDialBounds().getCentre(); },
          { 0.0f, -30.0f },
          handOver,
          handOver + Events { "begin threshold", "end threshold" },
          handOver + Events { "begin threshold", "end threshold" } },
        { "the Sensitivity picture's Start with Auto on",
          [] (Controls& c) -> juce::Component& { return c.sensitivity.getView(); },
          [] (Controls& c) { return c.sensitivity.getView().handlePosition (ResponseView::start); },
          { 40.0f, 0.0f },
          {},
          handOver + Events { "begin threshold", "begin span", "end threshold", "end span" },
          {} }, // Auto keeps Start while it is on
        { "the Timing picture's Attack", [] (Controls& c) -> juce::Component& { return c.timing.getView(); },
          [] (Controls& c)
          {
              auto& view = c.timing.getView();
              return view.handlePosition (view.buildScenario(), MotionView::attackHandle);
          },
          { 30.0f, 0.0f },
          {},
          { "begin attack", "end attack" },
          { "begin attack", "end attack" } },
    };

    for (const auto& control : controls)
        for (const auto action : { Action::click, Action::drag, Action::doubleClick })
        {
            SCOPED_TRACE (std::string (control.name) + ", " + nameOf (action));
            Controls c;
            Mouse mouse { control.component (c) };
            const auto at = control.grab (c);
            ParameterRecorder recorder (*c.processor);
            if (action == Action::click)
                mouse.click (at);
            else if (action == Action::drag)
                mouse.drag (at, at + control.dragBy);
            else
                mouse.doubleClick (at);

            const auto& expected = action == Action::click ? control.click
                                 : action == Action::drag  ? control.drag
                                                           : control.doubleClick;
            EXPECT_EQ (gesturesOf (recorder.events), expected);
            expectNoChangeOutsideAndNoEmptyGesture (recorder.events);
        }
}
} // namespace
} // namespace velmor::testing
