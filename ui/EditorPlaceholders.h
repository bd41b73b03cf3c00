// Stand-ins for the editor's parts whose classes are still being written: each one WAITS FOR
// THE REAL CLASS of the same name and goes when that class lands. A stand-in has the real
// part's name and only the members that the editor and its content call; it draws a faint
// frame so that the layout shows, and does nothing else.
#pragma once

#include "ui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace velmor::ui::placeholder
{
class Part : public juce::Component
{
public:
    explicit Part (const juce::String& name) { setName (name); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (Palette::line);
        g.drawRect (getLocalBounds());
    }
};

/** Waits for the real SpectrumView. */
class SpectrumView final : public Part
{
public:
    SpectrumView() : Part ("SpectrumView") {}
    void advance (double) {}
    [[nodiscard]] bool needsRepaint() const { return false; }
    void updatePicture() {}
    [[nodiscard]] std::pair<juce::String, juce::String> getHelpUnderMouse() const { return {}; }

    double paintCostMs = 0.0;
    double updateCostMs = 0.0;
    int dragSide = 0;
};

/** Waits for the real MainColumn. */
class MainColumn final : public Part
{
public:
    MainColumn() : Part ("MainColumn") {}
    void updateLayout() {}
    void refresh (double) {}

    float transition = 0.0f;
};

/** Waits for the real Page and the five pages built on it. */
class Page final : public Part
{
public:
    explicit Page (const juce::String& name) : Part (name) {}
    void refresh (double) {}
};

/** Waits for the real VelmorLookAndFeel. */
class VelmorLookAndFeel final : public juce::LookAndFeel_V4
{
};

/** Waits for the real Backdrop: the plain background colour. */
struct Backdrop
{
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float>) const
    {
        g.setColour (Palette::background);
        g.fillRect (area);
    }
};

/** Waits for the real TabBar: the members the content and the hover help use. */
class TabBar final : public Part
{
public:
    explicit TabBar (juce::StringArray tabNames) : Part ("TabBar"), names (std::move (tabNames)) {}

    void setSelected (int index, bool notify)
    {
        const int c = index < -1 ? -1 : juce::jmin (index, names.size() - 1);
        if (c == selected)
            return;
        selected = c;
        if (c >= 0)
            lastOpen = c;
        repaint();
        if (notify && onChange)
            onChange (c);
    }
    [[nodiscard]] int preferredWidth() const { return 90 * names.size() + 19; }

    std::function<void (int)> onChange;
    juce::StringArray names;
    int selected = -1;
    int lastOpen = 0;
    int hovered = -1;
};
} // namespace velmor::ui::placeholder
