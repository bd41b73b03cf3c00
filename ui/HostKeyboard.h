// Where the keyboard goes while the editor is open. Only a text field being edited takes the
// keyboard focus (and the window while a side of the spectrum picture is pinned, for Escape):
// no other part of the editor takes it, by a click or otherwise, so Return and the space bar
// never reach a button and a host's shortcuts keep working.
//
// On Linux a host embeds the editor in an X11 window of its own (Ardour, Reaper and Bitwig do).
// There the framework's window takes the X input focus on every press and keeps it, so that
// after any click the host's keys land in the plug-in, which has no use for them. HostKeyboard
// notes which window of the host holds the keyboard while the editor does not, and gives the X
// focus back to it whenever the editor's window holds it without a use for it. It speaks to the
// X server through a connection of its own, shared by the editors of the process.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velmor::ui
{
/** Every component under root, root itself included, no longer takes the keyboard focus on a
    click, and none of root's descendants wants the keyboard focus, except text fields (whose
    own parts are left as the field has them). */
void leaveKeyboardToTextFields (juce::Component& root);

class HostKeyboard
{
public:
    /** For editor, whose window a host embeds when embedded is set (under a plug-in wrapper);
        otherwise, or without an X display, it does nothing. It connects to the X server only
        once the editor has a window. */
    HostKeyboard (juce::Component& editor, bool embedded);
    ~HostKeyboard();

    HostKeyboard (const HostKeyboard&) = delete;
    HostKeyboard& operator= (const HostKeyboard&) = delete;

    /** Notes the window that holds the keyboard, if it is the host's (not one of the plug-in's
        own windows, not nobody's); at most every 100 ms. */
    void noteHostFocus();

    /** After a press or a change of keyboard focus: notes the host's window as noteHostFocus
        does, and while the editor has no use for the keyboard, an X focus that lies in the
        editor's window (or with nobody) goes back to the host window noted last. */
    void follow (bool editorUsesKeyboard);

private:
    struct Connection;

    /** The X window of the editor's peer, or 0. */
    [[nodiscard]] unsigned long editorWindow() const;
    /** The X connection, opened once the editor has a window of its own; null without one. */
    [[nodiscard]] Connection* x();

    juce::Component& editor;
    const bool embedded;
    std::shared_ptr<Connection> connection;
    bool connectionTried = false;
    unsigned long hostWindow = 0;
    juce::uint32 lastNoted = 0;
};
} // namespace velmor::ui
