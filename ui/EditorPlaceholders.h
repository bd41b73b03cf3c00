// Stand-ins for the editor's parts whose classes are still being written: each one WAITS FOR
// THE REAL CLASS of the same name and goes when that class lands. A stand-in has the real
// part's name and only the members that the editor and its content call; it draws a faint
// frame so that the layout shows, and does nothing else.
#pragma once

#include "ui/Colours.h"
#include "ui/pages/Page.h"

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

/** Waits for the real HeaderBar. */
class HeaderBar final : public Part
{
public:
    HeaderBar() : Part ("HeaderBar") {}
    void refresh() {}

    std::function<void()> onSavePreset;
    std::function<void (float)> onScale;
    std::function<void()> onGuide;
    std::function<void()> onKey;
    std::function<void (juce::String, juce::String)> onNotice;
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

/** Waits for the real Sensitivity and Timing pages. */
class Page final : public ui::Page
{
public:
    explicit Page (const juce::String& name) { setName (name); }
    void paint (juce::Graphics& g) override
    {
        g.setColour (Palette::line);
        g.drawRect (getLocalBounds());
    }
    void refresh (double) override {}
};

/** Waits for the real SaveOverlay. */
class SaveOverlay final : public Part
{
public:
    SaveOverlay (const juce::String& initialName, std::function<void (const juce::String&)> save,
                 std::function<void()> close)
        : Part ("SaveOverlay"), name (initialName), onSave (std::move (save)), onClose (std::move (close))
    {
    }

    juce::String name;
    std::function<void (const juce::String&)> onSave;
    std::function<void()> onClose;
};

/** Waits for the real HelpOverlay. */
class HelpOverlay final : public Part
{
public:
    explicit HelpOverlay (std::function<void()> close) : Part ("HelpOverlay"), onClose (std::move (close)) {}

    std::function<void()> onClose;
};
} // namespace velmor::ui::placeholder
