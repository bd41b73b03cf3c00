// The embedding host; see EmbeddingHost.h.
#include "tests/host/embed/EmbeddingHost.h"

#include "tests/host/HostState.h"
#include "tests/host/PluginHost.h"
#include "tests/host/e2e/EditorSession.h"

#include <gtest/gtest.h>

// The SDK's interface headers, as the framework's own hosting compiles them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#pragma GCC diagnostic pop

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <vector>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built Velmor.vst3 bundle"
#endif
#ifndef VELMOR_HOST_TEST_HOME
#error "VELMOR_HOST_TEST_HOME must name a folder in the build tree"
#endif

namespace velmor::host::embed
{
using namespace Steinberg;

namespace
{
// Steady clock, so a change of the system time cannot stretch or skip a wait. The number has no
// meaning of its own; it is only compared with other results of this function.
double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool sameIid (const TUID a, const FUID& b)
{
    return FUnknownPrivate::iidEqual (a, b.toTUID());
}

juce::String fromUtf16 (const Vst::String128 text)
{
    juce::String s;
    // Bounded by the size of String128 as well as by the terminator, so a text that fills all 128
    // units is still read within the array.
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        s += static_cast<juce::juce_wchar> (text[i]);
    return s;
}

/** The plug-in's module, loaded once per process as a host keeps it: its entry called, its
    factory taken. Never unloaded (the framework host of the other checks shares it). */
struct Module
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    juce::String error;

    // A failed step leaves factory null and says why in error; Impl's constructor checks factory
    // before it uses the module.
    Module()
    {
        const auto so = juce::File (VELMOR_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Velmor.so");
        // RTLD_NOW resolves the functions here, so an unresolved one fails the load with a message
        // instead of ending a test midway. RTLD_LOCAL keeps the plug-in's symbols out of the
        // lookup for libraries loaded later.
        library = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = "cannot load " + so.getFullPathName() + ": " + juce::String (dlerror());
            return;
        }
        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<Entry> (dlsym (library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
        // The order counts: both symbols are checked before entry is called, and the module's
        // entry has to succeed before the factory is asked for below.
        if (entry == nullptr || getFactory == nullptr || ! entry (library))
        {
            error = "the module has no working VST3 entry points";
            return;
        }
        factory = getFactory();
        if (factory == nullptr)
            error = "the module gave no factory";
    }

    static Module& get()
    {
        // Built at the first call and kept until the process ends. A failed load is kept too, so
        // later hosts in the same process report the same error without trying again.
        static Module module;
        return module;
    }
};

/** One of the host's objects behind a VST3 interface: it lives as long as the host, so
    counting references changes nothing, and it answers for its interface. */
template <typename Interface>
class HostObject : public Interface
{
public:
    // Hands out the object without counting a reference, which is enough because addRef and
    // release do nothing here. A class that answers for a further interface overrides this and
    // falls back to it, as Impl does.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, Interface::iid) || sameIid (wanted, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant that never reaches zero: these objects are members of Impl or Impl itself, so no
    // release by the plug-in may end their life.
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }
};

/** The host's Linux run loop: descriptors and timers the plug-in registers, served by poll()
    on the thread that turns it (the host's GUI thread). */
class RunLoop final : public HostObject<Linux::IRunLoop>
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // Only the pointer is kept, so the plug-in has to unregister a handler before it deletes
        // it. One handler may watch several descriptors; each registration is an entry of its own.
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes the handler with all its descriptors. A handler that was never registered is no
        // error.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        // An interval of 0 would be due at each turn and make the wait in turn() 0, so the loop
        // would spin.
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;
        // The first tick comes one full interval after the registration, not at once.
        timers.push_back ({ handler, static_cast<double> (ms), nowMs() + static_cast<double> (ms) });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    /** Waits at most timeoutMs for the plug-in's descriptors (and extra, the host's own X
        connection), then serves what is ready and the timers that are due. Returns whether
        extra became readable. */
    bool turn (int timeoutMs, int extra)
    {
        // The entries stand in the order of handlers, with extra behind them. The loop below
        // relies on this to match a result to its handler by index.
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });
        if (extra >= 0)
            fds.push_back ({ extra, POLLIN, 0 });

        double wait = timeoutMs;
        // Shortens the wait to the nearest timer: with a timeout of 10 and a timer due in 4 ms,
        // poll waits about 4. An overdue timer gives 0; a negative number would make poll wait
        // without end.
        for (const auto& t : timers)
            wait = std::min (wait, std::max (0.0, t.due - nowMs()));
        // The fraction is cut off, so poll may wake just before a timer is due. That timer is then
        // served by a later turn.
        poll (fds.data(), fds.size(), static_cast<int> (wait));

        bool extraReady = false;
        const auto ready = handlers; // a handler may unregister itself or others
        for (size_t i = 0; i < fds.size(); ++i)
        {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // Past the handlers there is only extra, the host's own X connection. It is reported
            // to the caller, not served here.
            if (i >= ready.size())
            {
                extraReady = true;
                continue;
            }
            // An earlier callback of this same turn may have unregistered this handler and deleted
            // it, so the live list is asked before the pointer is used.
            const bool stillRegistered = std::any_of (handlers.begin(), handlers.end(), [&] (const auto& h)
                                                      { return h.handler == ready[i].handler && h.fd == ready[i].fd; });
            if (stillRegistered)
                ready[i].handler->onFDIsSet (ready[i].fd);
        }

        const double now = nowMs();
        const auto due = timers;
        for (const auto& t : due)
            if (t.due <= now)
            {
                // The next tick is set in the live list before the call, so a callback that turns
                // the loop again does not find its own timer still due. It counts from now, so
                // missed ticks are not made up: a 10 ms timer served 35 ms late fires once.
                for (auto& live : timers)
                    if (live.handler == t.handler)
                        live.due = now + live.interval;
                t.handler->onTimer();
            }
        return extraReady;
    }

    [[nodiscard]] bool empty() const noexcept { return handlers.empty() && timers.empty(); }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        double interval, due;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

// Given to both the component and the controller when they are initialized.
class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Velmor embedding host";
        for (int i = 0; i < 128; ++i)
        {
            // The zero is copied before the loop ends, so the name always arrives terminated.
            name[i] = static_cast<Vst::TChar> (text[i]);
            if (text[i] == 0)
                break;
        }
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // The host makes no message or attribute objects for the plug-in; it gets a null pointer
        // and this answer.
        return kNotImplemented;
    }
};

/** What the host is told about parameter edits. */
class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        // Begin, value and end go into one counter per parameter. A typed value therefore counts 3
        // (one each), while a drag that sends ten values counts 12.
        ++edits[id];
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue) override
    {
        ++edits[id];
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        ++edits[id];
        return kResultOk;
    }
    // Accepted without acting on it: the host keeps no copies of values or latency that it would
    // have to read again.
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    std::map<Vst::ParamID, int> edits;
};
} // namespace

//==============================================================================
struct EmbeddingHost::Impl final : public HostObject<IPlugFrame>
{
    // The plug-in holds plain pointers to these three. They outlive its objects because the
    // destructor's body releases those before the members go.
    HostApplication application;
    ComponentHandler handler;
    RunLoop runLoop;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    juce::String error;

    Display* display = nullptr;
    ::Window window = 0, keyWindow = 0;
    // Key presses that arrived at keyWindow, counted in drainHostEvents.
    int hostKeys = 0;
    // The size the host has given its window, kept here and not read back from the X server. A
    // refused resize is answered with it, and design coordinates are scaled by it.
    int width = 0, height = 0;
    bool refuseResizes = false;
    // Set when a resize is refused; run() then tells the view the kept size once and clears it.
    bool answerPending = false;

    Impl()
    {
        auto& module = Module::get();
        if (module.factory == nullptr)
        {
            error = module.error;
            return;
        }
        // Takes the first class of the audio effect category. The factory lists other classes as
        // well, such as the edit controller, which has a category of its own.
        for (int32 i = 0; i < module.factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (module.factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
                continue;
            module.factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
            break;
        }
        if (component == nullptr || component->initialize (&application) != kResultOk)
        {
            error = "the factory made no audio effect component";
            return;
        }
        // The controller is a separate object that the component names by class id. It is made by
        // the same factory and needs an initialize of its own.
        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultOk
            || module.factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr || controller->initialize (&application) != kResultOk)
        {
            error = "the component's edit controller could not be made";
            return;
        }
        // Connection points are optional in VST3. A side without one leaves its pointer null, and
        // then neither connecting nor disconnecting takes place.
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            // Both directions are needed, as each side only learns its own peer.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        controller->setComponentHandler (&handler);

        MemoryStream state;
        if (component->getState (&state) == kResultOk)
        {
            // getState leaves the stream at its end, so without going back to the start the
            // controller would read nothing. With the state read, its values begin equal to the
            // component's.
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }
    }

    ~Impl()
    {
        // The view goes first, while the controller that made it, the run loop and the X
        // connection are still there.
        closeEditor();
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            // Undone before either side is terminated, so that neither keeps a pointer to a peer
            // that is gone.
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        // The plug-in's descriptors left the run loop with its view: give its message thread
        // back a turn to settle.
        for (int i = 0; i < 5; ++i)
            runLoop.turn (2, -1);
        // Last, because closing the editor and its final turns still use the connection.
        if (display != nullptr)
            XCloseDisplay (display);
    }

    //==============================================================================
    tresult PLUGIN_API resizeView (IPlugView* asking, ViewRect* size) override
    {
        // Only the view that is open now may resize the window; a request without a size is turned
        // down as well.
        if (asking != view || size == nullptr)
            return kInvalidArgument;
        if (refuseResizes)
        {
            // Kept as it is: the answer comes a turn later, with the size the host kept.
            answerPending = true;
            return kResultFalse;
        }
        // The window takes the size first and the view hears of it second, both before the request
        // returns. The view thus lays itself out in a window that already fits.
        setWindowSize (size->getWidth(), size->getHeight());
        view->onSize (size);
        return kResultTrue;
    }

    /** The frame also gives the view the host's run loop, as the view asks for it. */
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        // The run loop is an object of its own, so the base class, which knows only IPlugFrame and
        // FUnknown, could not answer for it.
        if (sameIid (wanted, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultOk;
        }
        return HostObject<IPlugFrame>::queryInterface (wanted, obj);
    }

    //==============================================================================
    void setWindowSize (int w, int h)
    {
        // X refuses a window with a side of 0, so each side is at least 1 pixel.
        width = std::max (w, 1);
        height = std::max (h, 1);
        XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
        // Waits until the server has handled the resize, so that the plug-in and xdotool, on
        // connections of their own, find the new size.
        XSync (display, False);
    }

    bool openEditor()
    {
        if (view != nullptr)
            return true;
        // Opened once and kept over closing and reopening the editor; the destructor closes it.
        if (display == nullptr)
            display = XOpenDisplay (nullptr);
        if (display == nullptr)
        {
            ADD_FAILURE() << "the host cannot open the X display";
            return false;
        }
        // The view comes with a reference that belongs to the host; closeEditor gives it back.
        view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            ADD_FAILURE() << "the plug-in has no X11 embeddable view";
            return false;
        }
        ViewRect size;
        // Asked before attaching, so the window is made in the size the view wants and needs no
        // resize at the start.
        view->getSize (&size);
        width = std::max (size.getWidth(), 1);
        height = std::max (size.getHeight(), 1);

        // A plain top-level window of the host's own, as a host's plug-in window holds the view.
        const int screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width),
                                      static_cast<unsigned> (height), 0, BlackPixel (display, screen), BlackPixel (display, screen));
        XStoreName (display, window, "Velmor embedded");
        XSelectInput (display, window, StructureNotifyMask | FocusChangeMask);
        // The host's keyboard: an input-only window out of sight, as GTK keeps one per window.
        XSetWindowAttributes keyAttributes {};
        keyAttributes.event_mask = KeyPressMask | KeyReleaseMask | FocusChangeMask;
        // Placed at -1, -1 with a size of 1 x 1 it lies outside its parent's visible area, so it
        // can receive keys but no click meant for the view.
        keyWindow = XCreateWindow (display, window, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                   CWEventMask, &keyAttributes);
        // X gives the focus only to a viewable window, so the key window has to be mapped as well
        // as its parent.
        XMapWindow (display, keyWindow);
        // Every press first reaches the host, which takes its keyboard back, then goes on.
        XGrabButton (display, AnyButton, AnyModifier, window, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
                     None, None);
        XMapWindow (display, window);
        XSync (display, False);
        // Mapping takes effect on the server's side: up to 100 turns of at most 10 ms waiting
        // each, then the opening goes on regardless. The plug-in's run loop is served meanwhile.
        for (int i = 0; i < 100; ++i)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, window, &attributes);
            if (attributes.map_state == IsViewable)
                break;
            runLoop.turn (10, -1);
        }

        // The frame comes before attached(), since it is through the frame that the view finds the
        // run loop for its descriptors and timers.
        view->setFrame (this);
        if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
        {
            ADD_FAILURE() << "the view refused the host's window";
            return false;
        }
        // Lets the view finish embedding and settle its own focus before the host takes the
        // keyboard; the other way round, the view could take it back.
        run (400);
        // A window manager gives the host's window the keyboard; here the host takes it.
        XSetInputFocus (display, keyWindow, RevertToParent, CurrentTime);
        XSync (display, False);
        run (200);
        return true;
    }

    void closeEditor()
    {
        if (view != nullptr)
        {
            // The plug-in takes its view out before the host's window is destroyed, because
            // destroying an X window destroys the windows inside it too.
            view->removed();
            view->setFrame (nullptr);
            view->release();
            view = nullptr;
            // Handles what the removal left pending while the host's window still exists.
            run (50);
        }
        if (window != 0)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
            window = keyWindow = 0;
        }
    }

    // Serves the plug-in and the host together for about ms milliseconds, with at least one turn
    // even for 0. The tests' waits come through here, so this is where presses are passed on and
    // keys counted.
    void run (int ms)
    {
        const double end = nowMs() + ms;
        do
        {
            // Waits in slices of at most 10 ms. Xlib may already hold events in its own queue,
            // which do not make the descriptor readable, so the queue is emptied after each slice
            // whatever turn() returned.
            const int left = static_cast<int> (std::max (0.0, end - nowMs()));
            runLoop.turn (std::min (left, 10), display != nullptr ? ConnectionNumber (display) : -1);
            drainHostEvents();
            // Several refusals within one turn get a single answer, and none is sent once the view
            // has been closed.
            if (answerPending && view != nullptr)
            {
                answerPending = false;
                ViewRect kept (0, 0, width, height);
                view->onSize (&kept);
            }
        } while (nowMs() < end);
    }

    void drainHostEvents()
    {
        if (display == nullptr)
            return;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            // The grab is synchronous: the server holds the pointer's events after a press until
            // XAllowEvents is called. ReplayPointer then delivers the press as if there were no
            // grab, so the view still gets it.
            if (event.type == ButtonPress && event.xbutton.window == window)
            {
                // Click to focus: the host's keyboard first, then the press goes on to the view.
                XSetInputFocus (display, keyWindow, RevertToParent, event.xbutton.time);
                XAllowEvents (display, ReplayPointer, event.xbutton.time);
                XFlush (display);
            }
            else if (event.type == KeyPress && event.xkey.window == keyWindow)
            {
                // Only presses count, not releases, so "Return space Return" adds 3.
                ++hostKeys;
            }
        }
    }

    [[nodiscard]] bool hostFocused() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == keyWindow;
    }

    // Looks through the root window's children for menus, which X programs open as
    // override-redirect windows outside the window manager's care. The bounds are in screen
    // pixels, ready for clickOnScreen; they are empty when no such window shows.
    [[nodiscard]] juce::Rectangle<int> newestPopup() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        juce::Rectangle<int> found;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i) // bottom to top: the last one is the newest
        {
            XWindowAttributes a {};
            // Leaves out the host's own window, hidden windows and ones up to 20 pixels wide or
            // high. A later match replaces an earlier one.
            if (children[i] != window && XGetWindowAttributes (display, children[i], &a) != 0
                && a.map_state == IsViewable && a.override_redirect == True && a.width > 20 && a.height > 20)
                found = { a.x, a.y, a.width, a.height };
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }
};

//==============================================================================
namespace
{
/** Every session is a new user's, in a home of its own inside the test home (no start file,
    no presets of an earlier check, nothing shared with checks that run at the same time).
    Made before the instance, which reads the start file; the previous home comes back after. */
juce::String enterFreshHome()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and the test give the folder its name, so two tests never share a home. A host
    // made outside a test uses "session".
    const auto name = test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name() : juce::String ("session");
    const auto home = juce::File (VELMOR_HOST_TEST_HOME).getChildFile ("embedded").getChildFile (name);
    // Clears what an earlier run of the same test left behind, such as its presets or start file.
    home.deleteRecursively();
    home.getChildFile (".config").createDirectory();
    home.getChildFile ("Documents").createDirectory();
    const juce::String previous (std::getenv ("HOME"));
    // HOME belongs to the whole process, so hosts must not overlap in time within one test
    // program.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return previous;
}
} // namespace

// Members are initialized in the order the class declares them, not in the order written here, so
// previousHome has to stay declared before impl.
EmbeddingHost::EmbeddingHost() : previousHome (enterFreshHome()), impl (std::make_unique<Impl>())
{
}

EmbeddingHost::~EmbeddingHost()
{
    // The plug-in is torn down while HOME still names the test's folder, so what it writes on the
    // way out lands there.
    impl.reset();
    setenv ("HOME", previousHome.toRawUTF8(), 1);
}

bool EmbeddingHost::ok() const noexcept { return impl->controller != nullptr && impl->error.isEmpty(); }
const juce::String& EmbeddingHost::failure() const noexcept { return impl->error; }
bool EmbeddingHost::openEditor() { return impl->openEditor(); }
void EmbeddingHost::closeEditor() { impl->closeEditor(); }
void EmbeddingHost::runFor (int ms) { impl->run (ms); }
void EmbeddingHost::setRefusesResizes (bool refuse) noexcept { impl->refuseResizes = refuse; }

// The host's own resizing: the view is told, not asked, so refuseResizes plays no part. The view
// gets w and h as given, even where the window is held to at least 1 pixel. Needs an open editor.
void EmbeddingHost::hostSetsSize (int w, int h)
{
    impl->setWindowSize (w, h);
    ViewRect size (0, 0, w, h);
    impl->view->onSize (&size);
    impl->run (300);
}

// Only the size is meant; the position is always 0, 0.
juce::Rectangle<int> EmbeddingHost::windowBounds() const { return { impl->width, impl->height }; }

juce::String EmbeddingHost::xid() const
{
    return juce::String (static_cast<juce::int64> (impl->window));
}

bool EmbeddingHost::hostHasKeyboardFocus() const { return impl->hostFocused(); }
int EmbeddingHost::keysReachingTheHost() const { return impl->hostKeys; }
juce::Rectangle<int> EmbeddingHost::newestPopup() const { return impl->newestPopup(); }

bool EmbeddingHost::clickOnScreen (juce::Point<int> p, int settleMs)
{
    // Goes by screen pixels instead of the host's window, because a menu is a window of its own
    // and may reach beyond it.
    const bool done = runCommand ("xdotool mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1");
    runFor (settleMs);
    return done;
}

bool EmbeddingHost::runCommand (const juce::String& command, int timeoutMs)
{
    // The host has to keep turning while xdotool runs: a press stays held by the button grab until
    // drainHostEvents lets it go on.
    return e2e::runCommand (command, timeoutMs, [this] { impl->run (2); });
}

namespace
{
/** The window's pixel under a point in design coordinates. */
juce::Point<int> inWindow (const EmbeddingHost& host, juce::Point<float> p)
{
    // The scale comes from the width alone. In a window 1680 wide it is 1680 / 1120 = 1.5, so the
    // design point 560, 560 becomes pixel 840, 840.
    const float s = static_cast<float> (host.windowBounds().getWidth()) / EmbeddingHost::designWidth;
    return (p * s).roundToInt();
}
} // namespace

bool EmbeddingHost::pointer (const juce::String& action, juce::Point<float> p, int settleMs)
{
    // The result tells only whether the command succeeded, not what the plug-in made of it; the
    // settling time passes in both cases.
    const bool done = runCommand (e2e::pointerCommand (xid(), inWindow (*this, p), action));
    runFor (settleMs);
    return done;
}

bool EmbeddingHost::click (juce::Point<float> p, int settleMs) { return pointer (e2e::clickAction, p, settleMs); }
bool EmbeddingHost::doubleClick (juce::Point<float> p, int settleMs) { return pointer (e2e::doubleClickAction, p, settleMs); }
// With an empty action the pointer moves and presses nothing.
bool EmbeddingHost::moveTo (juce::Point<float> p, int settleMs) { return pointer ({}, p, settleMs); }

bool EmbeddingHost::type (const juce::String& text, int settleMs)
{
    const bool done = runCommand (e2e::typeCommand (text));
    runFor (settleMs);
    return done;
}

bool EmbeddingHost::key (const juce::String& keys, int settleMs)
{
    const bool done = runCommand (e2e::keyCommand (keys));
    runFor (settleMs);
    return done;
}

bool EmbeddingHost::screenshot (const juce::String& name)
{
    // Gives pending repaints time to reach the window before it is photographed.
    runFor (300);
    const auto file = e2e::pictureFolder().getChildFile (name + ".png");
    // A picture from an earlier run would otherwise make the check for the file pass without a new
    // one.
    file.deleteFile();
    return runCommand (e2e::windowShotCommand (xid(), file)) && file.existsAsFile();
}

double EmbeddingHost::value (const juce::String& id)
{
    // The controller's normalised value, 0 to 1; stored() holds what the component saved instead.
    return impl->controller->getParamNormalized (vst3ParameterId (id));
}

juce::String EmbeddingHost::text (const juce::String& id)
{
    // Zeroed first, so a controller that writes no text yields an empty one.
    Vst::String128 s {};
    const auto vstId = vst3ParameterId (id);
    impl->controller->getParamStringByValue (vstId, impl->controller->getParamNormalized (vstId), s);
    return fromUtf16 (s);
}

int EmbeddingHost::editsOf (const juce::String& id) const
{
    // Searched without inserting, so a parameter that was never edited reads 0 and the map stays
    // as it was.
    const auto found = impl->handler.edits.find (vst3ParameterId (id));
    return found != impl->handler.edits.end() ? found->second : 0;
}

std::unique_ptr<juce::XmlElement> EmbeddingHost::stored()
{
    // Asks the component, not the controller, so a value shows here only once it has reached the
    // part whose state a host saves.
    MemoryStream state;
    if (impl->component->getState (&state) != kResultOk)
        return nullptr;
    // Copies just the bytes written, before the stream and its memory go out of scope.
    juce::MemoryBlock block (state.getData(), static_cast<size_t> (state.getSize()));
    return juce::parseXML (processorXml (block));
}
} // namespace velmor::host::embed
