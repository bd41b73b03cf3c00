#include "ui/HostKeyboard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
#endif

#include <algorithm>
#include <mutex>
#include <vector>

namespace velmor::ui
{
void leaveKeyboardToTextFields (juce::Component& root)
{
    root.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            continue;
        child->setWantsKeyboardFocus (false);
        leaveKeyboardToTextFields (*child);
    }
}

#if JUCE_LINUX || JUCE_BSD
//==============================================================================
namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** While it lives, X errors of the connection's requests (a window of the host that has just
    gone, say) are ignored instead of ending the process; they arrive before it ends. */
class ErrorTrap
{
public:
    explicit ErrorTrap (Display* d) : display (d), previous (XSetErrorHandler (ignoreXError)) {}
    ~ErrorTrap()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    ErrorTrap (const ErrorTrap&) = delete;
    ErrorTrap& operator= (const ErrorTrap&) = delete;

private:
    Display* display;
    XErrorHandler previous;
};
} // namespace

struct HostKeyboard::Connection
{
    Display* display = nullptr;

    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** One connection for all editors of the process, open while any of them is. */
    static std::shared_ptr<Connection> get()
    {
        static std::mutex lock;
        static std::weak_ptr<Connection> shared;
        const std::scoped_lock scoped (lock);
        auto c = shared.lock();
        if (c == nullptr)
        {
            c = std::make_shared<Connection>();
            if (c->display == nullptr)
                return nullptr;
            shared = c;
        }
        return c;
    }

    [[nodiscard]] ::Window focus() const
    {
        ::Window f = None;
        int revert = 0;
        XGetInputFocus (display, &f, &revert);
        return f;
    }

    /** No window of anybody's: no focus, the pointer's window, or the root. */
    [[nodiscard]] bool isNobodys (::Window w) const
    {
        return w == None || w == PointerRoot || w == DefaultRootWindow (display);
    }

    /** Whether w is (or lies inside) a window of the plug-in's own: an editor, a pop-up menu. */
    [[nodiscard]] bool isPluginsOwn (::Window w) const
    {
        std::vector<::Window> own;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            own.push_back (static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (juce::ComponentPeer::getPeer (i)->getNativeHandle())));
        return isInside (w, own);
    }

    /** Whether w is (or lies inside) one of the windows in outer. */
    [[nodiscard]] bool isInside (::Window w, const std::vector<::Window>& outer) const
    {
        for (int depth = 0; w != None && depth < 32; ++depth)
        {
            if (std::find (outer.begin(), outer.end(), w) != outer.end())
                return true;
            ::Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree (children);
            if (w == root)
                return false;
            w = parent;
        }
        return false;
    }

    [[nodiscard]] bool isViewable (::Window w) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }
};

HostKeyboard::HostKeyboard (juce::Component& e, bool isEmbedded) : editor (e), embedded (isEmbedded) {}

HostKeyboard::~HostKeyboard() = default;

unsigned long HostKeyboard::editorWindow() const
{
    if (auto* peer = editor.getPeer())
        return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    return 0;
}

HostKeyboard::Connection* HostKeyboard::x()
{
    if (! embedded || editorWindow() == 0)
        return nullptr;
    if (! connectionTried)
    {
        connectionTried = true;
        connection = Connection::get();
    }
    return connection.get();
}

void HostKeyboard::noteHostFocus()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastNoted < 100)
        return;
    auto* connected = x();
    if (connected == nullptr)
        return;
    lastNoted = now;

    const ErrorTrap trap (connected->display);
    const auto f = connected->focus();
    if (! connected->isNobodys (f) && ! connected->isPluginsOwn (f))
        hostWindow = f;
}

void HostKeyboard::follow (bool editorUsesKeyboard)
{
    auto* connected = x();
    if (connected == nullptr)
        return;

    const ErrorTrap trap (connected->display);
    const auto f = connected->focus();
    if (! connected->isNobodys (f) && ! connected->isPluginsOwn (f))
    {
        hostWindow = f; // the host holds it now
        return;
    }
    // Only this editor's window gives it back: another editor of the plug-in may be typing.
    if (editorUsesKeyboard || hostWindow == 0
        || (! connected->isNobodys (f) && ! connected->isInside (f, { editorWindow() })))
        return;
    if (! connected->isViewable (hostWindow))
    {
        hostWindow = 0; // gone: the host takes its keyboard back itself when it next wants it
        return;
    }
    XSetInputFocus (connected->display, hostWindow, RevertToParent, CurrentTime);
}

#else
//==============================================================================
struct HostKeyboard::Connection
{
};

HostKeyboard::HostKeyboard (juce::Component& e, bool isEmbedded) : editor (e), embedded (isEmbedded) {}
HostKeyboard::~HostKeyboard() = default;
unsigned long HostKeyboard::editorWindow() const { return 0; }
HostKeyboard::Connection* HostKeyboard::x() { return nullptr; }
void HostKeyboard::noteHostFocus() {}
void HostKeyboard::follow (bool) {}
#endif
} // namespace velmor::ui
