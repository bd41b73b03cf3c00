// The knob in a real window on a virtual X server, driven through the window's own mouse
// input: unbounded drags past the screen edge, the pointer put back on release, the animation
// and its repaints while showing, the value menu opening under its knob, and menus of one to
// three columns as wide as the look and feel measures them.
#include "ui/Knob.h"
#include "ui/Switch.h"
#include "ui/ValueEntry.h"
#include "ui/VelmorLookAndFeel.h"

#include "tests/host/VirtualDisplay.h"
#include "tests/ui/WidgetTestSupport.h"

#include <X11/Xlib.h>

namespace velmor::ui
{
namespace
{
using testing::GestureCounter;

/** The virtual display, started once, before the framework opens its X connection. The
    framework keeps its connection for as long as any part of it lives, so these checks run
    alone (as ctest runs every test in a process of its own). */
bool startDisplay (juce::String& why)
{
    static bool started = false;
    static juce::String failure;
    if (! started && failure.isEmpty())
    {
        if (::testing::UnitTest::GetInstance()->test_to_run_count()
            != ::testing::UnitTest::GetInstance()->current_test_suite()->test_to_run_count())
            failure = "needs a process of its own (run it alone, as ctest does)";
        else if (auto& display = host::hostDisplay(); ! display.start())
            failure = "no virtual display: " + juce::String (display.failure());
        else
        {
            host::VirtualDisplay::installXErrorHandler();
            started = true;
        }
    }
    why = failure;
    return started;
}

/** Where the X server has the pointer (the framework's own answer adds its unbounded offset). */
Display* connection()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

juce::Point<float> pointerOnScreen()
{
    Window root, child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer (connection(), DefaultRootWindow (connection()), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return { (float) rootX, (float) rootY };
}

struct WidgetWindowTest : ::testing::Test
{
    void SetUp() override
    {
        juce::String why;
        if (! startDisplay (why))
            GTEST_SKIP() << why.toStdString();
        tree = std::make_unique<testing::ParameterTree>();
        window = std::make_unique<juce::Component>();
        window->setLookAndFeel (&lookAndFeel);
        knob = std::make_unique<Knob> (tree->parameter ("softness"), "Softness", Knob::Polarity::unipolar);
        knob->setBounds (20, 10, 84, 100);
        window->addAndMakeVisible (*knob);
        window->setBounds (300, 20, 200, 140); // near the top of the 1280 x 800 screen
        window->addToDesktop (0);
        window->setVisible (true);
        testing::runMessages (100);
        if (window->getPeer() == nullptr)
            GTEST_SKIP() << "no window";
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        knob.reset();
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
        window.reset();
        tree.reset();
    }

    /** The pointer moved to a screen position and the event that X would send for it,
        through the window's peer. */
    void send (juce::Point<float> screen, juce::ModifierKeys mods)
    {
        XWarpPointer (connection(), None, DefaultRootWindow (connection()), 0, 0, 0, 0,
                      juce::roundToInt (screen.x), juce::roundToInt (screen.y));
        XSync (connection(), False);
        auto* peer = window->getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    [[nodiscard]] juce::Point<float> knobScreenCentre() const { return knob->getScreenBounds().toFloat().getCentre().withY ((float) knob->getScreenY() + 21.0f); }
    [[nodiscard]] float value() const { return (float) knob->getValue(); }

    VelmorLookAndFeel lookAndFeel;
    std::unique_ptr<testing::ParameterTree> tree;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<Knob> knob;
};

TEST_F (WidgetWindowTest, dragPastTheScreenEdgeKeepsGoingAndReleasePutsThePointerBack)
{
    tree->set ("softness", 0.0f);
    juce::Thread::sleep (150); // the host change's animation has run
    GestureCounter gestures (tree->parameter ("softness"));
    const auto start = knobScreenCentre(); // about 51 px below the screen's top edge
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    send (start, {});
    send (start, left);
    ASSERT_TRUE (knob->isMouseButtonDown());
    // Move up in 10 px steps as a real mouse does: the framework puts the pointer back each
    // time it nears the edge, so a pointer that never leaves the screen travels 300 px.
    float travelled = 0.0f;
    auto pointer = start;
    while (travelled < 300.0f)
    {
        pointer = pointerOnScreen().translated (0.0f, -10.0f); // from where X has the pointer now
        travelled += 10.0f;
        send (pointer, left);
        EXPECT_FALSE (knob->isAnimating()); // a held knob jumps
    }
    EXPECT_NEAR (value(), 100.0f, 0.05f); // 300 px > the 220 px range: the top, reached past the edge
    EXPECT_LT (start.y - 300.0f, 0.0f);   // a bounded pointer would have stopped at the edge

    send (pointer, {});
    testing::runMessages (50);
    const auto after = pointerOnScreen();
    EXPECT_TRUE (knob->getScreenBounds().toFloat().expanded (1.0f).contains (after)) << after.toString();
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (WidgetWindowTest, hostChangeAnimatesAndRepaintsOnlyWhileTheAnimationRuns)
{
    ASSERT_TRUE (knob->isShowing());
    auto repaints = testing::countRepaints (*knob);
    tree->set ("softness", 90.0f);
    EXPECT_TRUE (knob->isAnimating());

    juce::Image image (juce::Image::ARGB, 84, 100, true);
    *repaints = 0;
    {
        juce::Graphics g (image);
        knob->paint (g);
    }
    EXPECT_EQ (*repaints, 1); // a frame of the animation asks for the next

    juce::Thread::sleep (160);
    EXPECT_FALSE (knob->isAnimating());
    *repaints = 0;
    {
        juce::Graphics g (image);
        knob->paint (g);
    }
    EXPECT_EQ (*repaints, 0);
    testing::stopCountingRepaints (*knob);
}

TEST_F (WidgetWindowTest, switchShowsHoverWhileThePointerIsOverIt)
{
    tree->set ("autosens", 0.0f);
    Switch toggle (tree->parameter ("autosens"), "Auto");
    window->addAndMakeVisible (toggle);
    toggle.setBounds (110, 10, 30, 24); // the track only
    const auto bg = Palette::background;
    const auto trackAt = [&] (const juce::Image& picture) { return picture.getPixelAt (25, 11); };

    send (toggle.getScreenBounds().toFloat().getCentre().translated (0.0f, 40.0f), {});
    EXPECT_FALSE (toggle.isMouseOver());
    EXPECT_EQ (trackAt (testing::takePicture (toggle, "switch_window_off_x1", 1.0f)), Palette::line);

    send (toggle.getScreenBounds().toFloat().getCentre(), {});
    ASSERT_TRUE (toggle.isMouseOver());
    const auto hover = testing::takePicture (toggle, "switch_off_hover_x1", 1.0f);
    EXPECT_LE (testing::colourDistance (trackAt (hover), Palette::raised.brighter (0.1f)), 1);

    tree->set ("autosens", 1.0f);
    const auto onHover = testing::takePicture (toggle, "switch_on_hover_x1", 1.0f);
    EXPECT_LE (testing::colourDistance (onHover.getPixelAt (4, 11), testing::over (bg, Palette::accent.withAlpha (0.95f))), 2);
    window->removeChildComponent (&toggle);
}

TEST_F (WidgetWindowTest, valueMenuOpensUnderItsKnob)
{
    const auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    send (knobScreenCentre(), {});
    send (knobScreenCentre(), right); // the menu window opens at once (without a window
                                      // manager it closes again on the next messages)

    juce::Component* menu = nullptr;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != window.get())
            menu = c;
    ASSERT_NE (menu, nullptr) << before << " -> " << desktop.getNumComponents();
    const auto bounds = menu->getScreenBounds();
    const auto target = knob->getScreenBounds();
    EXPECT_NEAR (bounds.getCentreX(), target.getCentreX(), 2);
    EXPECT_GE (bounds.getY(), target.getBottom() - 1);
    EXPECT_EQ (bounds.getWidth(), juce::jmax (0, lookAndFeel.measurePopupItem ([] {
        juce::PopupMenu m;
        m.addSectionHeader ("Softness");
        m.addItem (1, juce::String (juce::CharPointer_UTF8 ("Type a value\xe2\x80\xa6")));
        m.addItem (2, "Reset to default");
        return m;
    }())));
}

TEST_F (WidgetWindowTest, menusOfSeveralColumnsAreAsWideAsMeasuredAndCentredUnderTheirTarget)
{
    // Columns split after an item, with a header and a secondary text in the second, a long
    // item in the first, and a break after the very last item (which makes no column).
    const auto menuOf = [] (std::initializer_list<std::initializer_list<const char*>> columns)
    {
        juce::PopupMenu menu;
        int id = 1;
        for (const auto& column : columns)
        {
            for (const auto* text : column)
            {
                juce::PopupMenu::Item item (text);
                item.setID (id++);
                if (juce::String (text).startsWith ("#"))
                    item.text = juce::String (text).substring (1), item.isSectionHeader = true;
                if (juce::String (text) == "Six")
                    item.shortcutKeyDescription = "secondary";
                menu.addItem (item);
            }
            juce::PopupMenu::MenuItemIterator it (menu);
            juce::PopupMenu::Item* last = nullptr;
            while (it.next())
                last = &it.getItem();
            if (last != nullptr)
                last->shouldBreakAfter = true;
        }
        return menu;
    };
    const auto& desktop = juce::Desktop::getInstance();
    for (auto menu : { menuOf ({ { "Only" } }),
                       menuOf ({ { "One", "A much longer second item", "Three" }, { "#Second column header", "Five", "Six" } }),
                       menuOf ({ { "One", "Two" }, { "#Presets", "Three", "Six" }, { "Seven", "An eighth, longer than most" } }) })
    {
        const int measured = lookAndFeel.measurePopupItem (menu);
        showPopupMenu (menu, *knob, {}, 1, 0); // the window opens at once, centred under the knob
        juce::Component* shown = nullptr;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != window.get())
                shown = c;
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->getWidth(), measured);
        EXPECT_NEAR (shown->getScreenBounds().getCentreX(), knob->getScreenBounds().getCentreX(), 1);
        juce::PopupMenu::dismissAllActiveMenus();
        testing::runMessages (50);
    }
}
} // namespace
} // namespace velmor::ui
