#pragma once
// One user's session with the plug-in in the test program's VST3 host: an instance prepared for
// music and a key, the host's audio thread running it, and its editor in a top-level window of
// the host's own on the virtual X server, driven through the X server with xdotool (pointer and
// keys as a user's) and photographed with xwd. Points are given in the editor's design
// coordinates (1120 x 720) and scaled to the window.
#include "tests/host/HostAudioThread.h"
#include "tests/host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velmor::host::e2e
{
/** Runs a shell command, the message loop kept turning meanwhile (or `turn` called, for a host
    with a run loop of its own); true when it exits with 0. */
bool runCommand (const juce::String& command, int timeoutMs = 10000, const std::function<void()>& turn = {});

/** Empty when xdotool, xwd and ImageMagick's convert are there; else what is missing. */
[[nodiscard]] juce::String missingTools();

/** The folder in the build tree that receives the screenshots. */
[[nodiscard]] juce::File pictureFolder();

/** The words of xdotool that the end-to-end checks speak, shared by their hosts: the pointer
    moved to a point of X window `xid` (in the window's pixels), then `action` ("click 1"...). */
[[nodiscard]] juce::String pointerCommand (const juce::String& xid, juce::Point<int> at, const juce::String& action);
inline const juce::String clickAction = "click 1";
inline const juce::String doubleClickAction = "click --repeat 2 --delay 60 1";
/** Types text as keys, a key every 30 ms. */
[[nodiscard]] juce::String typeCommand (const juce::String& text);
/** Presses keys in xdotool's names ("Return", "ctrl+z Escape"). */
[[nodiscard]] juce::String keyCommand (const juce::String& keys);
/** Writes X window `xid` as a PNG file (xwd and ImageMagick's convert). */
[[nodiscard]] juce::String windowShotCommand (const juce::String& xid, const juce::File& png);

/** The host's window: a top-level window that holds the plug-in's view and follows its size
    when the plug-in resizes itself (as a host's window does). */
class HostWindow final : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor& view, juce::Point<int> origin);
    ~HostWindow() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void childBoundsChanged (juce::Component* child) override;

    /** The X window id, as xdotool names it. */
    [[nodiscard]] juce::String xid() const;

private:
    juce::AudioProcessorEditor& view;
};

class EditorSession
{
public:
    static constexpr double rate = 48000.0;

    /** A new instance, prepared (stereo music, stereo key) and running; ok() tells. */
    EditorSession();
    ~EditorSession();

    [[nodiscard]] bool ok() const noexcept { return plugin != nullptr && audio != nullptr; }

    /** Opens the editor in the host's window; with `focus`, gives the window the X input focus
        (as a user's click into it would) once it shows. */
    bool openEditor (bool focus = true);
    /** Closes the window and the editor, in the host's order (window first, then the view). */
    void closeEditor();
    /** Where the next window opens on the screen (0, 0 unless set). */
    void setWindowOrigin (juce::Point<int> p) { origin = p; }
    [[nodiscard]] bool editorOpen() const noexcept { return editor != nullptr; }
    /** How long the last opening took the host's createEditor call, in ms. */
    double lastOpenMs = 0.0;
    /** Tears the instance down with its editor open, in a host's order and in one go: audio
        stopped, the window and the view gone, the instance deleted, with no message handled in
        between (so the editor's pending callbacks outlive it). */
    void deleteInstanceWithEditorOpen();

    /** The window's current scale (its width over the design width). */
    [[nodiscard]] float scale() const;
    /** Resizes the view from the host side, as a host's own resizing does. */
    void resizeTo (float scale);

    /** Pointer actions at design coordinates; each is followed by `settleMs` of message loop. */
    bool click (juce::Point<float> p, int settleMs = 250);
    bool doubleClick (juce::Point<float> p, int settleMs = 250);
    bool drag (juce::Point<float> from, juce::Point<float> to, int settleMs = 250);
    bool wheel (juce::Point<float> p, int notches, int settleMs = 250);
    bool moveTo (juce::Point<float> p, int settleMs = 100);
    bool type (const juce::String& text, int settleMs = 250);
    bool key (const juce::String& keys, int settleMs = 250);

    /** The window as a PNG in the picture folder; true when written and painted (many colours). */
    bool screenshot (const juce::String& name);

    /** The parameter's value as the host reads it (normalised 0..1). */
    [[nodiscard]] float value (const juce::String& id);
    /** The same parameter's text as the host shows it. */
    [[nodiscard]] juce::String text (const juce::String& id);
    /** The session the host would store now. */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> stored();

    juce::AudioPluginInstance& instance() { return *plugin; }
    HostAudioThread& audioThread() { return *audio; }

private:
    bool pointer (const juce::String& action, juce::Point<float> p, int settleMs);
    [[nodiscard]] juce::Point<int> toWindow (juce::Point<float> p) const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostAudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    juce::Point<int> origin;
};
} // namespace velmor::host::e2e
