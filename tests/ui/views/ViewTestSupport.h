#pragma once
// Shared set-up of the picture and page tests: a real processor with its parameter tree,
// whole presses, drags, double-clicks and wheel turns synthesised for a component (no display
// needed), and a listener that records the change gestures and value changes of every
// parameter in order. Pictures go through the widget tests' takePicture.
#include "processor/VelmorProcessor.h"
#include "tests/ui/WidgetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmor::testing
{
/** A processor built the way a host builds one (its timers need the message manager). */
class ProcessorFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<VelmorProcessor> processor = std::make_unique<VelmorProcessor>();

    [[nodiscard]] juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    /** Sets a parameter in real units, as a host would. */
    void set (const char* id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    /** A parameter's value in real units. */
    [[nodiscard]] float get (const char* id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    [[nodiscard]] juce::String defaultText (const char* id)
    {
        auto& p = parameter (id);
        return p.getText (p.getDefaultValue(), 32);
    }
};

/** Mouse events for one component, in its own coordinates. */
struct Mouse
{
    juce::Component& target;

    [[nodiscard]] juce::MouseEvent event (juce::Point<float> at, juce::Point<float> downAt, int clicks = 1,
                                          juce::ModifierKeys mods = leftButton()) const
    {
        return mouseAt (target, at, mods, downAt, clicks, at != downAt);
    }

    void move (juce::Point<float> at) const
    {
        target.mouseMove (event (at, at, 1, juce::ModifierKeys()));
    }

    /** Press at from, drag through every whole pixel to to, release there. */
    void drag (juce::Point<float> from, juce::Point<float> to, bool shift = false) const
    {
        auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                        | (shift ? juce::ModifierKeys::shiftModifier : 0));
        target.mouseDown (event (from, from, 1, mods));
        const auto steps = static_cast<int> (std::max (std::abs (to.x - from.x), std::abs (to.y - from.y)));
        for (int i = 1; i <= steps; ++i)
            target.mouseDrag (event (from + (to - from) * (static_cast<float> (i) / static_cast<float> (steps)), from, 1, mods));
        target.mouseUp (event (to, from, 1, mods.withoutMouseButtons()));
    }

    /** A press and release without movement. */
    void click (juce::Point<float> at) const
    {
        target.mouseDown (event (at, at));
        target.mouseUp (event (at, at, 1, juce::ModifierKeys()));
    }

    /** Two clicks, as the framework delivers them: press, release, press, release, then the
        double-click. */
    void doubleClick (juce::Point<float> at) const
    {
        click (at);
        target.mouseDown (event (at, at, 2));
        target.mouseUp (event (at, at, 2, juce::ModifierKeys()));
        target.mouseDoubleClick (event (at, at, 2, juce::ModifierKeys()));
    }

    void wheel (float deltaY, bool reversed = false) const
    {
        auto details = wheelStep (deltaY);
        details.isReversed = reversed;
        const juce::Point<float> at { 10.0f, 10.0f };
        target.mouseWheelMove (event (at, at, 1, juce::ModifierKeys()), details);
    }
};

/** Records, in order, every gesture begin and end and every value change of a processor's
    parameters, as "begin id", "end id" and "set id". */
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterRecorder (VelmorProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    ParameterRecorder (const ParameterRecorder&) = delete;
    ParameterRecorder& operator= (const ParameterRecorder&) = delete;

    std::vector<std::string> events;

    /** The events without repeated "set" entries of one parameter in a row. */
    [[nodiscard]] std::vector<std::string> condensed() const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (out.empty() || out.back() != e || e.rfind ("set ", 0) != 0)
                out.push_back (e);
        return out;
    }

    [[nodiscard]] int count (const std::string& prefix) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.rfind (prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    void clear() { events.clear(); }

private:
    [[nodiscard]] std::string idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID.toStdString();
        return std::to_string (index);
    }

    void parameterValueChanged (int index, float) override { events.push_back ("set " + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + idOf (index));
    }

    VelmorProcessor& processor;
};

/** The areas a component asks to repaint (a child's repaint reaches its parent too). The
    component owns it once watchRepaints installs it, and no longer paints itself through
    createComponentSnapshot, so take pictures of components that are not watched. */
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas; // the component's whole bounds for a full repaint

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (whole);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    [[nodiscard]] int count (juce::Rectangle<int> area) const
    {
        return static_cast<int> (std::count (areas.begin(), areas.end(), area));
    }

    juce::Rectangle<int> whole;
};

/** Installs a repaint log on c (c owns it) and returns it, empty. */
inline RepaintLog& watchRepaints (juce::Component& c)
{
    auto* log = new RepaintLog();
    c.setCachedComponentImage (log);
    log->whole = c.getLocalBounds();
    log->areas.clear();
    return *log;
}

/** A window that is not there: a peer that draws nothing and takes every call, so that a
    component inside a StandInWindow counts as showing (isShowing) with no display. */
class StandInPeer final : public juce::ComponentPeer
{
public:
    StandInPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** Puts a component on a stand-in desktop window (as the editor's content holds a page) for
    as long as it lives. */
class StandInWindow final : public juce::Component
{
public:
    explicit StandInWindow (juce::Component& c) : child (c)
    {
        setBounds (0, 0, child.getRight(), child.getBottom());
        addAndMakeVisible (child);
        setVisible (true);
        addToDesktop (0);
    }

    ~StandInWindow() override
    {
        removeFromDesktop();
        removeChildComponent (&child);
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new StandInPeer (*this, styleFlags); }

private:
    juce::Component& child;
};

/** Perceived brightness 0..255 of a pixel. */
[[nodiscard]] inline float brightness (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f * c.getFloatAlpha();
}
} // namespace velmor::testing
