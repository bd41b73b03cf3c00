#include "ui/VelmorEditor.h"

#include "processor/StartFile.h"
#include "ui/Colours.h"
#include "ui/EditorContent.h"
#include "ui/Segmented.h"
#include "ui/TabBar.h"
#include "ui/ValueEntry.h"
#include "ui/views/MotionView.h"
#include "ui/views/ResponseView.h"

#include <cmath>
#include <tuple>

namespace velmor
{
namespace ui
{
const juce::StringArray& pageNames()
{
    static const juce::StringArray names { "Sensitivity", "Timing", "Frequencies", "Key", "Stereo" };
    return names;
}

// Entry i belongs to entry i of pageNames: updateHoverHelp reads both lists with one index, so a
// page added or moved in one must be added or moved in the other.
const juce::StringArray& pageDescriptions()
{
    static const juce::StringArray descriptions {
        "When the key counts. Auto follows its level, so quiet and loud keys work the same.",
        "How fast the music gives way when the key comes in, and how fast it comes back.",
        "Where in the spectrum Velmor works.",
        "Which parts of the key count.",
        "How the centre and the sides of the music make room.",
    };
    return descriptions;
}
} // namespace ui

namespace
{
const char* const defaultHelp = "Hover over anything to see what it does.";
// Fast ticking goes on this long after the last frame that saw the user interacting.
constexpr double interactionHoldSeconds = 0.6;
constexpr float pageOpenSeconds = 0.24f;

/** True when c is `outer` or lies inside it. */
bool isWithin (const juce::Component* c, const juce::Component& outer)
{
    return c != nullptr && (c == &outer || outer.isParentOf (c));
}

/** Under a plug-in wrapper the host embeds the editor in a window of its own. */
bool isEmbedded (juce::AudioProcessor::WrapperType type)
{
    return type != juce::AudioProcessor::wrapperType_Undefined && type != juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

VelmorEditor::VelmorEditor (VelmorProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      typefaces (ui::Typefaces::getShared()),
      vblank (this, [this] { onVBlank (secondsClock()); }),
      hostKeyboard (*this, isEmbedded (p.wrapperType))
{
    ++processor.openEditors;
    setLookAndFeel (&lookAndFeel);

    content = std::make_unique<Content> (processor);
    addAndMakeVisible (*content);
    content->setBounds (0, 0, designWidth, designHeight);

    auto& header = content->header;
    header.onSavePreset = [this] { showSaveOverlay(); };
    header.onScale = [this] (float scale) { chooseWindowScale (scale); };
    header.onGuide = [this] { showHelp(); };
    header.onNotice = [this] (juce::String title, juce::String text) { showNotice (title, text); };

    addMouseListener (this, true);

    constrainer.setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    constrainer.setSizeLimits (juce::roundToInt (designWidth * minScale), juce::roundToInt (designHeight * minScale),
                               juce::roundToInt (designWidth * maxScale), juce::roundToInt (designHeight * maxScale));
    setConstrainer (&constrainer);
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizer);
    setResizable (true, false);

    applyWindowScale (processor.windowScale.load());
    scaleAtOpen = processor.windowScale.load();

    ui::leaveKeyboardToTextFields (*this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    updateHoverHelp (nullptr);
    startTimer (250);
}

VelmorEditor::~VelmorEditor()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // A value still being typed when the window closes is kept, as its own undo entry.
    if (auto* field = ui::findOpenValueEntry (*this))
        field->commit();
    commitFinishedGesture();
    removeMouseListener (this);
    setLookAndFeel (nullptr);
    // The next new instance opens at the size the user left.
    if (std::abs (processor.windowScale.load() - scaleAtOpen) > 0.01f)
        saveScaleWhenWrapped();
    --processor.openEditors;
}

void VelmorEditor::saveScaleWhenWrapped()
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        saveWindowScale (processor.windowScale.load());
}

void VelmorEditor::chooseWindowScale (float scale)
{
    applyWindowScale (scale);
    // A host may refuse the size, or answer later with another: the start file gets the scale
    // the window took once it has answered (resized keeps windowScale to it).
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
    {
        scaleSaveAt = millisecondClock() + scaleAnswerMs;
        if (scaleSaveAt == 0)
            scaleSaveAt = 1;
    }
}

void VelmorEditor::applyWindowScale (float scale)
{
    // The clamp alone would let a NaN through, because both of its comparisons fail for it. An
    // infinite scale also becomes 1 rather than a limit.
    if (! std::isfinite (scale))
        scale = 1.0f;
    scale = juce::jlimit (minScale, maxScale, scale);
    processor.windowScale = scale;
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
}

void VelmorEditor::resized()
{
    if (getWidth() <= 0)
        return;
    // A window at the size the stored scale gives keeps that scale exactly, so that opening
    // the window leaves the stored state as it was. Any other size shows the content as large
    // as fits, within the scale limits: a host may set a size no constrainer checked.
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    float scale = std::min (w / static_cast<float> (designWidth), h / static_cast<float> (designHeight));
    if (const float stored = processor.windowScale.load();
        juce::roundToInt (designWidth * stored) == getWidth() && juce::roundToInt (designHeight * stored) == getHeight())
        scale = stored;
    scale = juce::jlimit (minScale, maxScale, scale);
    processor.windowScale = scale;

    if (content != nullptr)
    {
        content->setTransform (juce::AffineTransform::scale (scale, scale));
        if (saveOverlay != nullptr)
            saveOverlay->setBounds (content->getLocalBounds());
        if (helpOverlay != nullptr)
            helpOverlay->setBounds (content->getLocalBounds());
    }
    if (resizer != nullptr)
        resizer->setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
}

void VelmorEditor::paint (juce::Graphics& g)
{
    // The content is opaque and covers the window, but it is scaled by a transform, so the
    // framework does not take it out of this paint's clip: only what it leaves uncovered (a
    // pixel's fraction at the edges after rounding the window's size) is filled here.
    if (content != nullptr && content->isVisible())
    {
        const auto covered = getLocalArea (content.get(), content->getLocalBounds().toFloat());
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
            (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom())));
    }
    if (! g.isClipEmpty())
        g.fillAll (ui::Palette::background);
}

//==============================================================================
bool VelmorEditor::userIsInteracting() const
{
    const auto& desktop = juce::Desktop::getInstance();
    // A button held anywhere over the window.
    for (const auto& source : desktop.getMouseSources())
        if (isWithin (source.getComponentUnderMouse(), *this) && source.getCurrentModifiers().isAnyMouseButtonDown())
            return true;

    // A mouse or pen resting over the spectrum picture, or a touch on it.
    for (const auto& source : desktop.getMouseSources())
        if (isWithin (source.getComponentUnderMouse(), content->spectrum)
            && (source.getCurrentModifiers().isAnyMouseButtonDown() || ! source.isTouch()))
            return true;
    return false;
}

void VelmorEditor::onVBlank (double t)
{
    // The first frame has no predecessor, so one 1/60 s earlier is assumed; without it the first
    // step would span the whole clock reading.
    if (lastTickTime <= 0.0)
        lastTickTime = lastSpectrumTime = t - 1.0 / 60.0;
    if (content == nullptr)
        return;

    if (userIsInteracting())
        lastInteractionTime = t;
    const bool interacting = (t - lastInteractionTime) < interactionHoldSeconds;

    // The threshold is about 14.1 ms: a 60 Hz display passes on each frame, a 120 Hz display on
    // every second one.
    if (const double d = t - lastSpectrumTime; d >= fastInterval - frameTolerance)
    {
        lastSpectrumTime = t;
        // The limits keep a stalled window from jumping: after a pause of 2 s the picture advances
        // by 0.1 s.
        content->advanceSpectrum (juce::jlimit (0.001, 0.1, d));
    }

    // At rest the threshold is about 30.3 ms, so a 60 Hz display ticks on every second frame;
    // while interacting it is the same as the spectrum's.
    const double threshold = (interacting ? fastInterval : slowInterval) - frameTolerance;
    if (const double d = t - lastTickTime; d >= threshold)
    {
        lastTickTime = t;
        tick (juce::jlimit (0.001, 0.1, d));
    }
}

void VelmorEditor::tick (double dt)
{
    auto& c = *content;

    const float target = c.tabs.getSelected() >= 0 ? 1.0f : 0.0f;
    if (std::abs (target - c.pageTransition) > 1.0e-4f)
    {
        // A tick of 1/60 s moves the transition by about 0.07, so a page opens in about 15 ticks.
        // The limits below land exactly on the target, which ends the layout work.
        const float step = static_cast<float> (dt) / pageOpenSeconds;
        c.pageTransition = target > c.pageTransition ? juce::jmin (target, c.pageTransition + step)
                                                     : juce::jmax (target, c.pageTransition - step);
        c.layoutPages();
    }

    c.column.refresh (dt);
    // Hidden pages are skipped, so a page's refresh cannot count on having run while it was
    // closed.
    for (int i = 0; i < Content::pageCount; ++i)
        if (auto& page = c.pageAt (i); page.isVisible())
            page.refresh (dt);

    // The countdown starts at 0, so the very first tick gets through; after that it runs from 6
    // down to 0, which is about five passes a second at rest.
    if (--tickCountdown > 0)
        return;
    // Every sixth tick: the header and the status values.
    c.header.refresh();
    tickCountdown = 6;
    const auto s = c.latencyText() + " " + c.sampleRateText();
    if (s != lastStatusText)
    {
        lastStatusText = s;
        c.repaint (c.statusArea);
    }
}

//==============================================================================
void VelmorEditor::timerCallback()
{
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        commitFinishedGesture();
    if (scaleSaveAt != 0 && static_cast<juce::int32> (millisecondClock() - scaleSaveAt) >= 0)
    {
        scaleSaveAt = 0;
        // A host that kept its window's size has answered with it by now: the editor fills
        // the window it holds, and that scale is the one stored.
        if (auto* holder = getParentComponent(); holder != nullptr && isEmbedded (processor.wrapperType)
                                                 && ! holder->getLocalBounds().isEmpty()
                                                 && holder->getLocalBounds() != getLocalBounds())
            setSize (holder->getWidth(), holder->getHeight());
        saveScaleWhenWrapped();
    }
    hostKeyboard.noteHostFocus();
    followKeyboard();
}

void VelmorEditor::commitFinishedGesture()
{
    if (! gesturePending)
        return;
    const auto lock = processor.lockServices(); // a host thread may be saving the state
    processor.history.push();
    gesturePending = false;
}

void VelmorEditor::mouseDown (const juce::MouseEvent&)
{
    // The framework's window took the X focus for the press; the host gets it back unless the
    // press is about to need it.
    followKeyboard();
}

void VelmorEditor::mouseUp (const juce::MouseEvent&)
{
    gesturePending = true;
    followSpectrumPin();
    followKeyboard();
}

juce::TextEditor* VelmorEditor::getTypingField() const
{
    if (saveOverlay != nullptr)
        return &saveOverlay->nameField;
    return ui::findOpenValueEntry (*this);
}

void VelmorEditor::globalFocusChanged (juce::Component* focused)
{
    // The framework's window, when it regains the X focus after a press or a menu, gives the
    // keyboard back to what had it before (the editor, the standalone program's window), even
    // when a text field has just opened: the field takes it back. Focus that went to another
    // window is left there.
    if (auto* field = getTypingField(); field != nullptr && field->isShowing() && ! field->hasKeyboardFocus (true)
                                        && (focused == nullptr || focused->getTopLevelComponent() == getTopLevelComponent()))
        field->grabKeyboardFocus();
    followKeyboard();
}

void VelmorEditor::followKeyboard()
{
    // A pop-up menu (modal, as an open value field is) closes when the plug-in's windows lose
    // the keyboard, so it keeps it too.
    const bool pinned = content != nullptr && content->spectrum.getPinnedSide() != ui::SpectrumView::noSide;
    const bool modal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    hostKeyboard.follow (pinned || modal || getTypingField() != nullptr);
}

void VelmorEditor::followSpectrumPin()
{
    // The picture takes no keyboard focus, so that the host's shortcuts keep working. While one
    // of its sides is pinned the window holds the focus instead, for Escape to unpin it.
    if (content == nullptr)
        return;
    const bool pinned = content->spectrum.getPinnedSide() != ui::SpectrumView::noSide;
    setWantsKeyboardFocus (pinned);
    if (pinned && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
    else if (! pinned && hasKeyboardFocus (false))
        giveAwayKeyboardFocus();
}

bool VelmorEditor::keyPressed (const juce::KeyPress& key)
{
    if (content == nullptr || key.getKeyCode() != juce::KeyPress::escapeKey || content->spectrum.getPinnedSide() == ui::SpectrumView::noSide)
        return false;
    const bool used = content->spectrum.keyPressed (key);
    followSpectrumPin();
    return used;
}

void VelmorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // A wheel has no release event, so each movement counts as a finished gesture.
    gesturePending = true;
}

void VelmorEditor::mouseMove (const juce::MouseEvent& e)
{
    updateHoverHelp (e.eventComponent);
    hostKeyboard.noteHostFocus(); // the host's keyboard as it is before a press here
}

void VelmorEditor::mouseEnter (const juce::MouseEvent& e)
{
    updateHoverHelp (e.eventComponent);
    hostKeyboard.noteHostFocus();
}

// Walks from the hovered component up through its parents to the window and takes the first help
// found, so a small part can override the control around it. If none is found the default text is
// shown.
void VelmorEditor::updateHoverHelp (juce::Component* hovered)
{
    if (content == nullptr)
        return;
    auto& c = *content;

    if (noticeUntil != 0)
    {
        // The signed difference holds across the counter's wrap: a notice set at 4294967000 ends
        // at 3704, and at 4294967200 the difference is -3800, so the notice still stands.
        if (static_cast<juce::int32> (millisecondClock() - noticeUntil) < 0)
            return; // a notice owns the strip
        noticeUntil = 0;
    }

    juce::String title, text;
    for (auto* x = hovered; x != nullptr && x != this; x = x->getParentComponent())
    {
        // The picture itself explains what lies under the pointer, even when that is nothing.
        if (x == &c.spectrum && x == hovered)
        {
            std::tie (title, text) = c.spectrum.getHelpUnderMouse();
            break;
        }
        // The pictures of the pages explain their handles, else themselves.
        if (auto* response = dynamic_cast<ui::ResponseView*> (x))
        {
            std::tie (title, text) = response->getHelpText();
            break;
        }
        if (auto* motion = dynamic_cast<ui::MotionView*> (x))
        {
            std::tie (title, text) = motion->getHelpText();
            break;
        }
        if (auto* segmented = dynamic_cast<ui::Segmented*> (x); segmented != nullptr && segmented->getHovered() >= 0)
        {
            const int i = segmented->getHovered();
            title = segmented->getSegmentHelpTitles()[i];
            text = segmented->getSegmentHelpTexts()[i];
            // A segment without help of its own lets the walk go on, first to the help properties
            // of the whole control.
            if (title.isNotEmpty() || text.isNotEmpty())
                break;
        }
        if (auto* tabs = dynamic_cast<ui::TabBar*> (x))
        {
            // The editor's only tab bar is the content's, whose tabs are the page names.
            const auto& names = ui::pageNames();
            const int hoveredTab = tabs->getHovered();
            if (hoveredTab == names.size())
            {
                if (tabs->getSelected() < 0)
                    title = "Fine-tune", text = "Show the page you used last.";
                else
                    title = "Close", text = "Hide the fine-tune page. The deck comes back.";
                break;
            }
            // When no tab is hovered the index is -1, for which the string array returns an empty
            // string; the name test then rejects it and the walk goes on.
            const auto name = names[hoveredTab];
            if (const int i = ui::pageNames().indexOf (name); name.isNotEmpty() && i >= 0)
            {
                title = ui::pageNames()[i];
                text = ui::pageDescriptions()[i];
                break;
            }
        }
        // Only helpTitle decides whether a component has help; a help property without it is
        // passed over.
        if (const auto& props = x->getProperties(); props.contains ("helpTitle"))
        {
            title = props["helpTitle"].toString();
            text = props["help"].toString();
            break;
        }
    }
    if (title.isEmpty() && text.isEmpty())
        text = defaultHelp;

    // This runs on every mouse move, so the strip is repainted only when its words change.
    if (title != c.statusTitle || text != c.statusText)
    {
        c.statusTitle = title;
        c.statusText = text;
        c.repaint (c.statusArea);
    }
}

void VelmorEditor::showNotice (const juce::String& title, const juce::String& text)
{
    auto& c = *content;
    c.statusTitle = title;
    c.statusText = text;
    c.repaint (c.statusArea);
    // A second notice replaces the first and starts the full time again. When the time is up the
    // text stays until the next hover update.
    noticeUntil = millisecondClock() + noticeMs;
    if (noticeUntil == 0) // 0 means no notice: one millisecond longer instead
        noticeUntil = 1;
}

//==============================================================================
void VelmorEditor::showSaveOverlay()
{
    const auto currentName = [this]
    {
        const auto lock = processor.lockServices();
        return processor.presets.currentName;
    }();
    saveOverlay = std::make_unique<ui::SaveOverlay> (
        currentName,
        [this] (const juce::String& name)
        {
            const auto lock = processor.lockServices();
            // A name with nothing legal left, or a failed write, saves nothing and says why.
            if (const auto problem = ui::saveUserPreset (processor.presets, name); problem.isNotEmpty())
                showNotice (ui::saveFailedTitle, problem);
            content->header.refresh();
        },
        [this] { closeSaveOverlayLater(); });
    ui::leaveKeyboardToTextFields (*saveOverlay);
    content->addAndMakeVisible (*saveOverlay);
    saveOverlay->setBounds (content->getLocalBounds());
    saveOverlay->toFront (false);
    // Shown once more, so that its name field, now showing, takes the keyboard focus.
    saveOverlay->setVisible (true);
    saveOverlay->visibilityChanged();
}

void VelmorEditor::showHelp()
{
    helpOverlay = std::make_unique<ui::HelpOverlay> ([this] { closeHelpLater(); });
    ui::leaveKeyboardToTextFields (*helpOverlay);
    content->addAndMakeVisible (*helpOverlay);
    helpOverlay->setBounds (content->getLocalBounds());
    helpOverlay->toFront (false);
}

void VelmorEditor::closeSaveOverlayLater()
{
    // Only the overlay that asked goes, never one opened since.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VelmorEditor> (this),
                                      closing = saveOverlay.get()]
                                     {
                                         if (safe == nullptr || safe->saveOverlay.get() != closing)
                                             return;
                                         // The name field lets go of the keyboard first, or its
                                         // removal would hand it to the next control that takes it.
                                         safe->saveOverlay->giveAwayKeyboardFocus();
                                         safe->saveOverlay.reset();
                                     });
}

void VelmorEditor::closeHelpLater()
{
    // Deferred because the call comes from the overlay's own handler, and deleting it there would
    // destroy the object still running. A second message finds an empty pointer and does nothing.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VelmorEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->helpOverlay.reset();
                                     });
}
} // namespace velmor
