// Stand-ins for the editor's parts whose classes are still being written: each one WAITS FOR
// THE REAL CLASS of the same name and goes when that class lands. A stand-in has the real
// part's name and only the members that the editor and its content call; it draws a faint
// frame so that the layout shows, and does nothing else.
#pragma once

#include "ui/Colours.h"
#include "ui/pages/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

/** Waits for the real MainColumn. */
class MainColumn final : public Part
{
public:
    MainColumn() : Part ("MainColumn") {}
    void updateLayout() {}
    void refresh (double) {}

    float transition = 0.0f;
};

/** Waits for the real FrequenciesPage, KeyPage and StereoPage. */
class Page final : public ui::Page
{
public:
    explicit Page (const juce::String& name) { setName (name); }
    void refresh (double) override {}
    void paint (juce::Graphics& g) override
    {
        g.setColour (Palette::line);
        g.drawRect (getLocalBounds());
    }
};
} // namespace velmor::ui::placeholder
