/*
 * Drives one plug-in instance and its editor window through real X input, using shell commands
 * built around xdotool, xwd and convert. A session creates and prepares the instance, starts audio
 * on it, then wraps the editor in a bare desktop window whose X id the pointer and screenshot
 * commands address. Gestures take design coordinates, are scaled to window pixels and end in
 * runCommand, which keeps the message loop turning so the editor can respond meanwhile. Pointer,
 * resize and screenshot calls need an open editor; teardown goes window, editor, audio, instance.
 */
#include "tests/host/e2e/EditorSession.h"

#include "tests/host/HostState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmor::host::e2e
{
namespace
{
constexpr float designWidth = 1120.0f, designHeight = 720.0f;
} // namespace

// True only for exit code 0; a failed start, a timeout and a non-zero exit all give false, but
// only the timeout also records a test failure. The stream flags of 0 mean the command's output is
// not captured.
bool runCommand (const juce::String& command, int timeoutMs, const std::function<void()>& turn)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", command }, 0))
        return false;
    // The plug-in's windows live on this thread's message loop: keep it turning while the
    // command waits for the X server (xdotool's --sync waits for the window's own answer).
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (child.isRunning())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            child.kill();
            ADD_FAILURE() << "timed out: " << command;
            return false;
        }
        // A caller's turn replaces the message loop here, so it has to keep the windows served
        // itself.
        if (turn)
            turn();
        else
            runMessageLoop (2);
    }
    return child.getExitCode() == 0;
}

juce::String missingTools()
{
    for (const auto* tool : { "xdotool", "xwd", "/usr/bin/convert" })
        if (! runCommand ("command -v " + juce::String (tool) + " >/dev/null"))
            return juce::String (tool) + " is missing (scripts/install-deps installs it)";
    return {};
}

juce::File pictureFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getChildFile ("e2e-pictures");
    folder.createDirectory();
    return folder;
}

// An empty action leaves a plain move. Otherwise the action joins the same xdotool call and runs
// after the pointer has arrived.
juce::String pointerCommand (const juce::String& xid, juce::Point<int> at, const juce::String& action)
{
    return "xdotool mousemove --window " + xid + " " + juce::String (at.x) + " " + juce::String (at.y) + " " + action;
}

juce::String typeCommand (const juce::String& text)
{
    // The -- ends option parsing, so text such as -12 is typed and not read as an option.
    return "xdotool type --delay 30 -- " + text.quoted ('\'');
}

juce::String keyCommand (const juce::String& keys)
{
    // Left unquoted on purpose: "Down Down Return" must reach xdotool as three separate keys.
    return "xdotool key --delay 40 " + keys;
}

juce::String windowShotCommand (const juce::String& xid, const juce::File& png)
{
    return "xwd -silent -id " + xid + " | /usr/bin/convert xwd:- png:" + png.getFullPathName().quoted ('\'');
}

HostWindow::HostWindow (juce::AudioProcessorEditor& v, juce::Point<int> origin) : view (v)
{
    setName ("Velmor end-to-end");
    setOpaque (true);
    addAndMakeVisible (view);
    setBounds (origin.x, origin.y, view.getWidth(), view.getHeight());
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

HostWindow::~HostWindow()
{
    // The window only refers to the view and does not own it, so it detaches the view and leaves
    // its deletion to the session.
    removeChildComponent (&view);
}

// Size flows from the editor to the window: when the corner grip or resizeTo changes the editor,
// the window follows.
void HostWindow::childBoundsChanged (juce::Component* child)
{
    if (child == &view)
        setSize (view.getWidth(), view.getHeight());
}

juce::String HostWindow::xid() const
{
    return juce::String (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (getWindowHandle())));
}

EditorSession::EditorSession()
{
    // Every session starts as a new user's: no start file (sound and window scale) from an
    // earlier check.
    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmor/Start.xml").deleteFile();
    plugin = PluginHost::get().create (rate, HostAudioThread::blockSize);
    if (plugin == nullptr)
        return;
    // On refusal the instance is dropped, so plugin stays null and the destructor has nothing to
    // tear down.
    if (! prepare (*plugin, makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()), rate,
                   HostAudioThread::blockSize))
    {
        ADD_FAILURE() << "the instance does not take stereo music with a stereo key";
        plugin.reset();
        return;
    }
    audio = std::make_unique<HostAudioThread> (*plugin);
}

void EditorSession::closeEditor()
{
    // The window goes first because it holds a reference to the editor.
    window.reset();
    editor.reset();
    runMessageLoop (10);
}

EditorSession::~EditorSession()
{
    if (plugin == nullptr)
        return;
    closeEditor();
    if (audio != nullptr)
    {
        // Stopped before the fault count is read, so the count is final, and before the instance
        // it processes is deleted.
        audio->stop();
        EXPECT_EQ (audio->faults(), 0) << "blocks with samples not finite or subnormal";
    }
    audio.reset();
    plugin.reset();
}

// An editor that is already open counts as success: focus is then not requested again and
// lastOpenMs keeps its earlier value.
bool EditorSession::openEditor (bool focus)
{
    if (editor != nullptr)
        return true;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    editor.reset (plugin->createEditorIfNeeded());
    lastOpenMs = juce::Time::getMillisecondCounterHiRes() - started;
    if (editor == nullptr)
        return false;
    window = std::make_unique<HostWindow> (*editor, origin);
    if (! focus)
        return true;
    // No window manager hands out the keyboard here: the window takes the X input focus, as a
    // user's click into it would give it.
    runMessageLoop (300);
    const bool focused = runCommand ("xdotool windowfocus --sync " + window->xid());
    runMessageLoop (200);
    return focused;
}

// Unlike closeEditor, this runs no message loop between deleting the editor and the instance, so
// callbacks still queued arrive only after both are gone. The null plugin then makes the
// destructor return at once, which is why the faults are checked here.
void EditorSession::deleteInstanceWithEditorOpen()
{
    if (audio != nullptr)
        audio->stop();
    EXPECT_EQ (audio != nullptr ? audio->faults() : 0, 0) << "blocks with samples not finite or subnormal";
    window.reset();
    editor.reset();
    plugin->releaseResources();
    audio.reset();
    plugin.reset();
}

float EditorSession::scale() const
{
    // Taken from the width alone: 1344 / 1120 gives 1.2. Zero means no editor is open.
    return editor != nullptr ? static_cast<float> (editor->getWidth()) / designWidth : 0.0f;
}

void EditorSession::resizeTo (float s)
{
    editor->setSize (juce::roundToInt (designWidth * s), juce::roundToInt (designHeight * s));
    runMessageLoop (400);
}

juce::Point<int> EditorSession::toWindow (juce::Point<float> p) const
{
    // At scale 0.6 the design point (838, 552) becomes (502.8, 331.2), rounded to pixel (503,
    // 331).
    return (p * scale()).roundToInt();
}

bool EditorSession::pointer (const juce::String& action, juce::Point<float> p, int settleMs)
{
    const bool done = runCommand (pointerCommand (window->xid(), toWindow (p), action));
    runMessageLoop (settleMs);
    return done;
}

bool EditorSession::click (juce::Point<float> p, int settleMs)
{
    return pointer (clickAction, p, settleMs);
}

bool EditorSession::doubleClick (juce::Point<float> p, int settleMs)
{
    return pointer (doubleClickAction, p, settleMs);
}

bool EditorSession::moveTo (juce::Point<float> p, int settleMs)
{
    return pointer ("", p, settleMs);
}

bool EditorSession::wheel (juce::Point<float> p, int notches, int settleMs)
{
    // X reports the wheel as buttons: 4 is a notch up, 5 a notch down.
    const auto button = notches > 0 ? " 4" : " 5";
    return pointer ("click --repeat " + juce::String (std::abs (notches)) + " --delay 40" + button, p, settleMs);
}

bool EditorSession::drag (juce::Point<float> from, juce::Point<float> to, int settleMs)
{
    // Pressed, moved in twelve steps a frame apart, released: what a hand does.
    juce::String steps;
    constexpr int count = 12;
    for (int i = 1; i <= count; ++i)
    {
        // All steps are computed before the press, at the starting scale, so a drag that resizes
        // the window still ends where it was aimed. From (1112, 712) to (1336, 856) at scale 1,
        // step 6 lands on (1224, 784).
        const auto w = toWindow (from + (to - from) * (static_cast<float> (i) / count));
        steps << " mousemove --window " << window->xid() << " " << w.x << " " << w.y << " sleep 0.02";
    }
    // One xdotool call holds the whole gesture; pointer() puts the move to the start point ahead
    // of the press.
    return pointer ("mousedown 1 sleep 0.05" + steps + " sleep 0.05 mouseup 1", from, settleMs);
}

bool EditorSession::type (const juce::String& text, int settleMs)
{
    const bool done = runCommand (typeCommand (text));
    runMessageLoop (settleMs);
    return done;
}

bool EditorSession::key (const juce::String& keys, int settleMs)
{
    const bool done = runCommand (keyCommand (keys));
    runMessageLoop (settleMs);
    return done;
}

bool EditorSession::screenshot (const juce::String& name)
{
    runMessageLoop (300); // a few frames, so animations and the spectrum have moved on
    const auto file = pictureFolder().getChildFile (name + ".png");
    // Removed first, so a picture from an earlier run cannot pass for this one when the capture
    // fails.
    file.deleteFile();
    if (! runCommand (windowShotCommand (window->xid(), file)))
        return false;
    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid() || image.getWidth() != editor->getWidth() || image.getHeight() != editor->getHeight())
        return false;
    // Painted, not blank: many distinct colours on a coarse grid.
    std::set<juce::uint32> colours;
    // At 1120 x 720 this samples 160 x 103 points.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size() >= 64;
}

float EditorSession::value (const juce::String& id)
{
    // The normalised value, 0 to 1, not the number shown to the user; text() gives that.
    return parameter (*plugin, id).getValue();
}

juce::String EditorSession::text (const juce::String& id)
{
    auto& p = parameter (*plugin, id);
    return p.getText (p.getValue(), 64);
}

std::unique_ptr<juce::XmlElement> EditorSession::stored()
{
    return storedSession (*plugin);
}
} // namespace velmor::host::e2e
