#pragma once
// A host that embeds the plug-in's editor the way Ardour, Reaper and Bitwig do on Linux: it
// talks to Velmor.vst3 through the plain VST3 interfaces (no framework window on the host
// side), attaches the editor's view to a plain X11 window of its own X connection with the
// X11 embed-window platform type, and runs the Linux run loop that the view asks the frame
// for (its file descriptors polled and its timers fired on this thread). The host keeps its
// keyboard on a small window of its own inside its top-level window (as GTK's focus window
// does), and takes the X input focus back to it on every press before the press goes on to
// the plug-in (as a click-to-focus window manager and a GTK host do together). What the
// editor changed is read back through what the host sees: the values the controller reports,
// the edits it sent, the keys that reached the host, and the component's state as the host
// would store it.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>

namespace velmor::host::embed
{
class EmbeddingHost
{
public:
    static constexpr int designWidth = 1120, designHeight = 720;

    /** A new instance (component and controller, connected) of a new user, whose home (with
        the start file and the presets folder) is a fresh folder of the test's own while the
        host lives; ok() tells. */
    EmbeddingHost();
    ~EmbeddingHost();

    EmbeddingHost (const EmbeddingHost&) = delete;
    EmbeddingHost& operator= (const EmbeddingHost&) = delete;

    [[nodiscard]] bool ok() const noexcept;
    /** Why the instance could not be made. */
    [[nodiscard]] const juce::String& failure() const noexcept;

    /** Creates the view, opens the host's window at the view's size, attaches the view to it
        and gives the host's window the X input focus. */
    bool openEditor();
    /** Detaches the view and closes the window, in a host's order. */
    void closeEditor();

    /** Turns the host's run loop (the view's descriptors and timers, the host's own X events)
        for ms milliseconds. */
    void runFor (int ms);
    /** Runs a shell command while the run loop keeps turning; true when it exits with 0. */
    bool runCommand (const juce::String& command, int timeoutMs = 10000);

    /** When set, the host keeps its window's size whatever the view asks for, and answers a
        request with the size it kept, a turn of the run loop later (as Ardour does). */
    void setRefusesResizes (bool refuse) noexcept;
    /** The host sets the view's size, as its own window resizing does (no size check first). */
    void hostSetsSize (int width, int height);

    /** The host window's size in pixels. */
    [[nodiscard]] juce::Rectangle<int> windowBounds() const;
    /** The host window's X id, as xdotool names it. */
    [[nodiscard]] juce::String xid() const;
    /** Whether the X input focus is on the host's keyboard window (not inside the view). */
    [[nodiscard]] bool hostHasKeyboardFocus() const;
    /** How many key presses reached the host's keyboard window. */
    [[nodiscard]] int keysReachingTheHost() const;
    /** The screen bounds of the newest pop-up window (a menu the view opened); empty if none. */
    [[nodiscard]] juce::Rectangle<int> newestPopup() const;
    /** A click at screen coordinates (inside a pop-up menu, say). */
    bool clickOnScreen (juce::Point<int> p, int settleMs = 400);

    /** Pointer and keys through the X server at design coordinates (scaled to the window). */
    bool click (juce::Point<float> p, int settleMs = 300);
    bool doubleClick (juce::Point<float> p, int settleMs = 400);
    bool moveTo (juce::Point<float> p, int settleMs = 150);
    bool type (const juce::String& text, int settleMs = 300);
    bool key (const juce::String& keys, int settleMs = 300);

    /** The window as a PNG in the e2e picture folder; true when written. */
    bool screenshot (const juce::String& name);

    /** The parameter's normalised value as the controller reports it to the host. */
    [[nodiscard]] double value (const juce::String& id);
    /** The parameter's text as the host shows it. */
    [[nodiscard]] juce::String text (const juce::String& id);
    /** How many edits (begin, perform, end) the host was sent for the parameter. */
    [[nodiscard]] int editsOf (const juce::String& id) const;
    /** The session the host would store now (the processor's part of the component state). */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> stored();

private:
    bool pointer (const juce::String& action, juce::Point<float> p, int settleMs);

    struct Impl;
    juce::String previousHome;
    std::unique_ptr<Impl> impl;
};
} // namespace velmor::host::embed
