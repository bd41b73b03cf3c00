/*
 * Turns clicks in the editor's top strip into changes to the processor's presets, slots, undo
 * history and parameters, then shows the state that results. A button handler takes the service
 * lock, calls its service and, where the change is to be undoable, ends in pushAndRefresh; refresh
 * copies names, flags and levels from the processor into the child components, which paint from
 * those copies. Bypass goes another way: the click writes the parameter and the attachment's
 * callback sets the button. Menus answer with item ids, so each build method and its result method
 * must agree on them.
 */
#include "ui/HeaderBar.h"

#include "processor/Parameters.h"
#include "processor/StartFile.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"
#include "ui/HostProfile.h"
#include "ui/ParameterAccess.h"
#include "ui/PresetMenu.h"
#include "ui/Typefaces.h"
#include "ui/ValueEntry.h"
#include "ui/Wordmark.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
const char* const presetHelp = "Ready-made starting points, sorted by use. Your own are saved in Documents / Velmor / Presets.";
const char* const slotHelp = "Two settings to compare. Each slot remembers its own.";
// The title is the subject of a sentence that the notice's text finishes, so texts shown under it
// begin with a lower-case verb.
const char* const startNoticeTitle = "New Velmors";
const char* const startWriteFailed = "couldn't be changed: the settings file could not be written.";

// Used both to measure the name in layoutPresetBox and to draw it in PresetBox::paint; if the two
// fonts differed, the name would sit off centre between its buttons.
juce::Font nameFont() { return makeFont (HeaderBar::nameFontHeight, medium, 0.0f, false); }
juce::Font captionFont() { return makeFont (HeaderBar::chipFontHeight, medium, 0.0f, false); }
juce::Font valueFont() { return makeFont (HeaderBar::chipFontHeight, regular, 0.0f, true); }

/** The integer part of a parameter's raw value. */
int rawInt (const VelmorProcessor& p, const char* id) { return readRawInt (p.parameters, id); }

/** Sets a parameter to a real value in one change gesture, as a host sees a click. */
void setAsGesture (VelmorProcessor& p, const char* id, float realValue)
{
    writeRealValueAsGesture (p.parameters.getParameter (id), realValue);
}

juce::RangedAudioParameter& bypassParameter (VelmorProcessor& p)
{
    // The attachment takes a reference, so the parameter must exist in p. The assertion checks
    // that in debug builds only.
    auto* parameter = p.parameters.getParameter (ids::bypass);
    jassert (parameter != nullptr);
    return *parameter;
}

/** Rounds to the nearest integer, ties to even. */
float roundHalfEven (float x)
{
    // Ties go to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4, where
    // std::round would give 3 and 4.
    return std::nearbyint (x);
}
} // namespace

//==============================================================================
HeaderBar::PresetBox::PresetBox (HeaderBar& bar) : owner (bar)
{
    // The bar hands itself over from a member initialiser, before its own constructor body has
    // run, so owner may be stored here but not yet used.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true); // the caption brightens under the pointer
}

HeaderBar::PresetBox::~PresetBox() = default;

void HeaderBar::PresetBox::mouseDown (const juce::MouseEvent&)
{
    owner.showPresetMenu();
}

void HeaderBar::PresetBox::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    drawCapsText (g, "Preset", { 0.0f, 7.0f, w, 14.0f }, juce::Justification::centred,
                  isMouseOver() ? Palette::textMuted : Palette::textDim, fontHeight::size9_5);

    // The name is centred by its measured width and drawn left-justified in a slightly wider
    // rectangle, so that a rounding difference doesn't cut its last letter. In a box 160 wide, a
    // name of 100 gets x = 80 - 50 - 1 = 29 and a width of 104.
    const auto font = nameFont();
    const float m = font.getStringWidthFloat (text);
    g.setFont (font);
    g.setColour (Palette::text);
    g.drawText (text, juce::Rectangle<float> (w / 2.0f - m / 2.0f - 1.0f, 21.0f, m + 4.0f, 22.0f),
                juce::Justification::centredLeft, false);
}

//==============================================================================
HeaderBar::ABButton::ABButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setButtonText (buttonText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

HeaderBar::ABButton::~ABButton() = default;

void HeaderBar::ABButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto r = getLocalBounds().toFloat();
    const float corner = r.getHeight() / 2.0f;
    // The selected look wins over the hover look, so the active slot doesn't change under the
    // pointer.
    if (selected)
    {
        // The cast picks the withAlpha overload that counts from 0 to 255; the float overload
        // expects 0 to 1. Here 20 of 255 is about 8 % white.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (20)));
        g.fillRoundedRectangle (r, corner);
        drawTopSheen (g, r, corner, 0.8f);
    }
    else if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (10)));
        g.fillRoundedRectangle (r, corner);
    }
    g.setFont (makeFont (fontHeight::size11_5, medium, 0.02f, false));
    g.setColour (selected ? Palette::text : highlighted ? Palette::textMuted : Palette::textDim);
    g.drawText (getButtonText(), r, juce::Justification::centred, false);
}

//==============================================================================
HeaderBar::Chip::Chip()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

HeaderBar::Chip::~Chip() = default;

void HeaderBar::Chip::mouseDown (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so a chip without a handler ignores the press.
    if (onClick)
        onClick();
}

int HeaderBar::Chip::preferredWidth() const
{
    // The sum mirrors the layout in paint: 10 margin and 14 for the dot (the 24), the caption, an
    // 8 gap with the value, and 10 margin. A caption of 20.3 and a value of 40.1 give 20.3 + 24 +
    // 48.1 + 10 = 102.4, rounded up to 103. Change the two methods together.
    const float a = captionFont().getStringWidthFloat (caption);
    float b = 0.0f;
    if (value.isNotEmpty())
    {
        const auto font = valueFont();
        // The sizing text sets a minimum, so a value that gets shorter, such as a level going from
        // two digits to one, doesn't make the chip shrink and its neighbours move.
        b = juce::jmax (font.getStringWidthFloat (sizingText), font.getStringWidthFloat (value)) + 8.0f;
    }
    return static_cast<int> (std::ceil (a + 24.0f + b + 10.0f));
}

void HeaderBar::Chip::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float y = h / 2.0f;

    if (isMouseOver())
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (13)));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);
    }

    // The colour also carries a state: refreshKeyChip and refreshLinkChip set textDim for "none"
    // and "off", and it selects a hollow ring instead of a dot with a halo. A new state given this
    // colour would be drawn hollow too.
    if (dotColour == Palette::textDim)
    {
        g.setColour (Palette::textDim);
        // Ring, halo and dot share the centre x = 13 (10.2 + 2.8, 7 + 6, 10 + 3), so the mark
        // stays in place when the state changes.
        g.drawEllipse (10.2f, y - 2.8f, 5.6f, 5.6f, 1.2f);
    }
    else
    {
        g.setColour (dotColour.withAlpha (static_cast<juce::uint8> (56)));
        g.fillEllipse (7.0f, y - 6.0f, 12.0f, 12.0f);
        g.setColour (dotColour);
        g.fillEllipse (10.0f, y - 3.0f, 6.0f, 6.0f);
    }

    // r is the width still free and x the next left edge; each part takes its share from r, which
    // never goes below 0. In a chip 103 wide r starts at 83; the dot takes 14, so the caption
    // starts at x = 24 with 69 left.
    float r = juce::jmax (w - 20.0f, 0.0f);
    const float lead = juce::jmin (r, 14.0f);
    float x = 10.0f + lead;
    r -= lead;

    const auto cf = captionFont();
    const float captionWidth = juce::jmin (r, cf.getStringWidthFloat (caption) + 8.0f);
    g.setFont (cf);
    g.setColour (Palette::text);
    g.drawText (caption, juce::Rectangle<float> (x, 0.0f, captionWidth, h), juce::Justification::centredLeft, false);
    r -= captionWidth;
    x += captionWidth;

    g.setFont (valueFont());
    g.setColour (Palette::textMuted);
    // The value may use 4 units of the right margin, so text that fits almost exactly isn't cut by
    // rounding.
    g.drawText (value, juce::Rectangle<float> (x, 0.0f, juce::jmax (r + 4.0f, 0.0f), h),
                juce::Justification::centredLeft, false);
}

//==============================================================================
HeaderBar::HeaderBar (VelmorProcessor& p)
    : processor (p),
      bypassAttachment (bypassParameter (p), [this] (float v) { onBypassChanged (v); }, nullptr)
{
    setHelp (previousButton, "Previous preset", {});
    setHelp (nextButton, "Next preset", {});
    setHelp (presetBox, "Presets", presetHelp);
    setHelp (slotAButton, "A", slotHelp);
    setHelp (slotBButton, "B", slotHelp);
    setHelp (copyButton, "Copy", "Copy this slot's settings to the other slot.");
    setHelp (undoButton, "Undo", "Undo the last change made in this window.");
    setHelp (redoButton, "Redo", {});
    setHelp (keyChip, "Key", "What Velmor makes room for. Click to open the Key settings.");
    setHelp (linkChip, "Link", "Let other Velmor instances be the key, with no sidechain routing. Click to choose a group.");
    setHelp (settingsButton, "Settings", "Change the window size, or open the preset folder.");
    setHelp (guideButton, "Guide", "How Velmor works, on one page.");
    setHelp (bypassButton, "Bypass", "Hear the music without Velmor. Switches smoothly and keeps the latency.");

    // The order is also the stacking order: later children lie in front. The previous and next
    // buttons overlap the ends of the preset box, so they must be added after it or the box would
    // take their clicks.
    for (auto* c : std::initializer_list<juce::Component*> { &presetBox, &previousButton, &nextButton, &undoButton,
                                                            &redoButton, &copyButton, &settingsButton, &guideButton,
                                                            &bypassButton, &slotAButton, &slotBButton, &keyChip,
                                                            &linkChip })
        addAndMakeVisible (*c);

    // The attachment calls back when the parameter changes; this call fetches the present value,
    // without which a bypassed instance would open with the button lit. The attachment is declared
    // after bypassButton, so it is destroyed first and can't call into a dead button.
    bypassAttachment.sendInitialUpdate();

    // Every call into the preset, A/B and undo services holds the processor's service lock:
    // a host may save or restore the state from a thread of its own at the same moment.
    previousButton.onClick = [this]
    {
        // The lock spans the step and its undo entry, so a state restore that takes the same lock
        // can't fall between them. pushAndRefresh and refresh lock again while it is held, so the
        // service lock has to stay re-entrant.
        const auto lock = processor.lockServices();
        processor.presets.stepPreset (-1);
        pushAndRefresh();
    };
    nextButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        processor.presets.stepPreset (1);
        pushAndRefresh();
    };
    undoButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        processor.history.undo(); // nothing at the first entry
        // No push here: it would record the undo itself as a new change. The redo handler keeps to
        // the same rule.
        refresh();
    };
    redoButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        processor.history.redo(); // nothing at the last entry
        refresh();
    };
    slotAButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        processor.abSlots.select (0);
        pushAndRefresh();
    };
    slotBButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        processor.abSlots.select (1);
        pushAndRefresh();
    };
    copyButton.onClick = [this]
    {
        const auto lock = processor.lockServices();
        // Neither an undo entry nor a refresh follows: the bar shows which slot is active, not
        // what the other one holds.
        processor.abSlots.copyToOther();
    };
    keyChip.onClick = [this]
    {
        if (onKey)
            onKey();
    };
    linkChip.onClick = [this] { showLinkMenu(); };
    bypassButton.onClick = [this] { toggleBypass(); };
    guideButton.onClick = [this]
    {
        if (onGuide)
            onGuide();
    };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    // The chips still have width 0 here, so refresh ends in resized. The preset box is centred
    // properly once the bar gets its real width and resized runs again.
    refresh();
}

HeaderBar::~HeaderBar() = default;

void HeaderBar::pushAndRefresh()
{
    const auto lock = processor.lockServices();
    // The push comes before the refresh, because refresh reads canUndo and canRedo to enable the
    // two buttons.
    processor.history.push();
    refresh();
}

void HeaderBar::onBypassChanged (float value)
{
    // The button is lit while the effect runs, so isOn is the inverse of the parameter: 1 gives
    // bypassed and an unlit button, 0 a lit one. Exactly 0.5 counts as not bypassed.
    bypassed = value > 0.5f;
    if (bypassButton.isOn != ! bypassed)
    {
        bypassButton.isOn = ! bypassed;
        bypassButton.repaint();
    }
    repaint();
}

void HeaderBar::toggleBypass()
{
    // Nothing is set on the button here. The new value returns through onBypassChanged, the same
    // way as a change made by the host, so button and parameter can't drift apart.
    bypassAttachment.setValueAsCompleteGesture (bypassed ? 0.0f : 1.0f);
}

//==============================================================================
void HeaderBar::resized()
{
    undoButton.setBounds (162, 17, 30, 30);
    redoButton.setBounds (196, 17, 30, 30);
    slotAButton.setBounds (248, 21, 30, 22);
    slotBButton.setBounds (278, 21, 30, 22);

    const auto a = slotAButton.getBounds().toFloat(), b = slotBButton.getBounds().toFloat();
    // An empty rectangle is left out of the union, as it would stretch the frame towards its
    // position. With the bounds above, the union is 60 x 22 at (248, 21), and the frame 66 x 28 at
    // (245, 18).
    abFrame = (a.isEmpty() ? b : b.isEmpty() ? a : a.getUnion (b)).expanded (3.0f);

    copyButton.setBounds (320, 18, 28, 28);
    settingsButton.setBounds (1068, 17, 30, 30);
    guideButton.setBounds (1032, 17, 30, 30);
    bypassButton.setBounds (997, 17, 30, 30);
    dividerX = 983.0f;

    // The chips are placed from right to left, because the right edge at 965 is fixed and the
    // widths follow the text. Link must come before Key, which starts from Link's left edge: with
    // widths 80 and 100, Link lies at 885 and Key at 781.
    const int wL = linkChip.preferredWidth();
    linkChip.setBounds (965 - wL, 18, wL, 28);
    const int wK = keyChip.preferredWidth();
    keyChip.setBounds (linkChip.getX() - wK - 4, 18, wK, 28);

    // Forced, because the bar's width may have changed while the name's width did not, and the
    // unforced call would then return early.
    layoutPresetBox (true);
}

void HeaderBar::layoutPresetBox (bool force)
{
    const float w = nameFont().getStringWidthFloat (presetBox.text);
    // lastNameWidth starts at -1, so the first call always gets through. A skipped call leaves it
    // as it was, so small differences add up until they reach 0.5.
    if (! force && std::abs (w - lastNameWidth) < 0.5f)
        return;

    lastNameWidth = w;
    const int c = getWidth() / 2;
    // The box is the name plus 60, held between 160 and 420, while the buttons follow the
    // unlimited name width, their centres 22 beyond its ends. For a name 100.4 wide on a bar of
    // 1120, the box is 161 wide, the previous button starts at 474.8, rounded to 475, and the next
    // button at 619.2, rounded to 619.
    const int b = juce::jlimit (160, 420, static_cast<int> (std::ceil (w)) + 60);
    presetBox.setBounds (c - b / 2, 6, b, 50);
    const auto cf = static_cast<float> (c);
    previousButton.setBounds (static_cast<int> (roundHalfEven (cf - w / 2.0f - 22.0f - 13.0f)), 25, 26, 26);
    nextButton.setBounds (static_cast<int> (roundHalfEven (cf + w / 2.0f + 22.0f - 13.0f)), 25, 26, 26);
}

void HeaderBar::paint (juce::Graphics& g)
{
    drawLogo (g, 30.0f, 13.498362f, 31.0f);

    if (! abFrame.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (9)));
        g.fillRoundedRectangle (abFrame, abFrame.getHeight() / 2.0f);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (18)));
        // A stroke is centred on its path, so the path is moved in by half a unit to keep the line
        // of 1 inside the frame; the corner radius shrinks by the same half.
        g.drawRoundedRectangle (abFrame.getX() + 0.5f, abFrame.getY() + 0.5f, juce::jmax (abFrame.getWidth() - 1.0f, 0.0f),
                                juce::jmax (abFrame.getHeight() - 1.0f, 0.0f), abFrame.getHeight() / 2.0f - 0.5f, 1.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (18)));
    g.fillRect (juce::Rectangle<float> (dividerX, 23.0f, 1.0f, 18.0f));
}

//==============================================================================
juce::String HeaderBar::keyLevelText (float peakDb)
{
    // The magnitude after one minus sign; a level that rounds to 0 has no sign.
    const float rounded = roundHalfEven (peakDb);
    // The number is written without a sign and minusSign() is put in front. So -12.4 gives "−12
    // dB", -0.4 rounds to zero and gives "0 dB", and 2.5 gives "2 dB".
    const int magnitude = static_cast<int> (std::abs (rounded));
    return (rounded < 0.0f && magnitude != 0 ? minusSign() : juce::String()) + juce::String (magnitude) + " dB";
}

void HeaderBar::refreshKeyChip()
{
    keyChip.caption = "Key";
    keyChip.sizingText = minusSign() + "00 dB";
    const auto& display = processor.engine.display;
    // Mirroring is tested first and so wins even when a key is connected.
    if (processor.keyMirrorsInput.load())
    {
        keyChip.value = "this track";
        keyChip.dotColour = Palette::amber;
    }
    else if (display.keyConnected.load())
    {
        // Loaded once, so the test and the text use the same level even if the value changes
        // meanwhile. Exactly -70 counts as silent.
        const float p = display.keyPeakDb.load();
        if (p > -70.0f)
        {
            keyChip.value = keyLevelText (p);
            keyChip.dotColour = Palette::textBright;
        }
        else
        {
            keyChip.value = "silent";
            keyChip.dotColour = Palette::textMuted;
        }
    }
    else
    {
        keyChip.value = "none";
        keyChip.dotColour = Palette::textDim;
    }
    keyChip.repaint();
}

void HeaderBar::refreshLinkChip()
{
    linkChip.caption = "Link";
    const int g = rawInt (processor, ids::link);
    const int r = rawInt (processor, ids::linkrole);
    if (g <= 0)
    {
        linkChip.value = "off";
        linkChip.dotColour = Palette::textDim;
    }
    else
    {
        // Choice 0 is "Off", so the parameter value is used directly as the index of the group's
        // name.
        const auto letter = linkGroupChoices()[g];
        int n = 0;
        // Role 1 sends; any other value is shown as receiving. With n = 0, 1 and 3 the sender
        // reads "sending", "sending to 1" and "sending to 3", the receiver "0 sources", "1 source"
        // and "3 sources".
        if (r == 1)
        {
            n = processor.receiversFed.load();
            linkChip.value = letter + (n <= 0 ? juce::String (", sending") : ", sending to " + juce::String (n));
        }
        else
        {
            n = processor.sendersHeard.load();
            linkChip.value = letter + ", " + (n == 1 ? juce::String ("1 source") : juce::String (n) + " sources");
        }
        // A group with nobody at the other end gets textMuted and not textDim, which would draw
        // the ring that means "off".
        linkChip.dotColour = n <= 0 ? Palette::textMuted : Palette::textBright;
    }
    linkChip.repaint();
}

void HeaderBar::refresh()
{
    const auto lock = processor.lockServices();
    // The text has to be set before the layout at the end, which measures it.
    if (processor.presets.currentName != presetBox.text)
    {
        presetBox.text = processor.presets.currentName;
        presetBox.repaint();
    }

    const int active = processor.abSlots.getActive();
    slotAButton.selected = active == 0;
    slotBButton.selected = active == 1;
    slotAButton.repaint();
    slotBButton.repaint();

    undoButton.setEnabled (processor.history.canUndo());
    redoButton.setEnabled (processor.history.canRedo());

    refreshKeyChip();
    refreshLinkChip();

    // The chips' new texts may need other widths. If both still fit, just the preset box may have
    // to move; otherwise resized places everything again, since Key's position depends on Link's
    // width.
    if (keyChip.getWidth() == keyChip.preferredWidth() && linkChip.getWidth() == linkChip.preferredWidth())
        layoutPresetBox (false);
    else
        resized();
}

//==============================================================================
void HeaderBar::showPresetMenu()
{
    const auto lock = processor.lockServices();
    // The menu's answer is read against the list it was built from, so the callback shares
    // ownership of it. The safe pointer turns null if the bar is deleted while the menu is open.
    auto built = std::make_shared<PresetMenu> (
        buildPresetMenu (processor.presets.listPresets(), processor.presets.currentName, loadStartSound().isValid()));
    showPopupMenu (built->menu, presetBox,
                   [safe = juce::Component::SafePointer<HeaderBar> (this), built] (int id)
                   {
                       if (safe != nullptr)
                           safe->presetMenuResult (*built, id);
                   },
                   1, 220);
}

void HeaderBar::presetMenuResult (const PresetMenu& menu, int id)
{
    const auto notice = [this] (const juce::String& text)
    {
        if (onNotice)
            onNotice (startNoticeTitle, text);
    };

    switch (id)
    {
        // A popup menu returns 0 when it is dismissed without a choice.
        case 0:
            return;
        case savePresetItem:
            if (onSavePreset)
                onSavePreset();
            return;
        case showFolderItem:
            showPresetFolder();
            return;
        case deletePresetItem:
        {
            // Only a preset file inside the presets folder is ever removed; the name stays.
            const auto lock = processor.lockServices();
            processor.presets.deletePresetFile (menu.deleteFile);
            refresh();
            return;
        }
        case startLikeThisItem:
        {
            // One lock covers the name and the captured sound, so the notice names the preset that
            // was current when the sound was taken.
            const auto lock = processor.lockServices();
            const auto name = processor.presets.currentName;
            if (saveStartSound (name, processor.presets.captureSound()))
                notice ("start like this from now on (" + quoted (name)
                        + " as it is set here). Sessions you have saved keep their own settings.");
            else
                notice (startWriteFailed);
            return;
        }
        case startWithDefaultItem:
            notice (clearStartSound() ? juce::String ("start with Default again.") : juce::String (startWriteFailed));
            return;
        default:
            break;
    }

    // The remaining ids are presets: entries maps the item's id to its index in menu.list. An id
    // that isn't in the map does nothing.
    if (const auto found = menu.entries.find (id); found != menu.entries.end())
    {
        const auto lock = processor.lockServices();
        processor.presets.loadPreset (menu.list.getReference (found->second));
        pushAndRefresh();
    }
}

// Serves menus whose result needs nothing but the id; the preset menu has its own callback because
// it must keep its built list alive.
void HeaderBar::showRightAlignedMenu (juce::PopupMenu menu, juce::Component& target, void (HeaderBar::*result) (int))
{
    showPopupMenu (menu, target,
                   [safe = juce::Component::SafePointer<HeaderBar> (this), result] (int id)
                   {
                       if (safe != nullptr)
                           (safe.getComponent()->*result) (id);
                   },
                   2, 0);
}

juce::PopupMenu HeaderBar::buildSettingsMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    const float current = processor.windowScale.load();
    for (int i = 0; i < static_cast<int> (std::size (menuScales)); ++i)
    {
        const float scale = menuScales[i];
        // The tolerance absorbs float differences: a window scale of 1.004 ticks 100 %, while 1.05
        // ticks nothing. The scales lie at least 0.1 apart, so two can't be ticked together.
        menu.addItem (firstScaleItem + i, juce::String (juce::roundToInt (scale * 100.0f)) + " %", true,
                      std::abs (current - scale) < 0.01f);
    }
    menu.addSeparator();
    menu.addItem (settingsFolderItem, "Show preset folder");
    return menu;
}

void HeaderBar::showSettingsMenu()
{
    showRightAlignedMenu (buildSettingsMenu(), settingsButton, &HeaderBar::settingsMenuResult);
}

void HeaderBar::settingsMenuResult (int id)
{
    // Turns the id back into an index: 104 gives menuScales[4], which is 1.3. A dismissed menu's 0
    // matches neither branch.
    if (id >= firstScaleItem && id < firstScaleItem + static_cast<int> (std::size (menuScales)))
    {
        if (onScale)
            onScale (menuScales[id - firstScaleItem]);
    }
    else if (id == settingsFolderItem)
    {
        showPresetFolder();
    }
}

juce::PopupMenu HeaderBar::buildLinkMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Link group");
    const int group = rawInt (processor, ids::link);
    // Ids are the index + 1, because 0 means that nothing was chosen. They must stay below
    // receiveItem (20), so the list has room for 19 choices, "Off" included.
    const auto& groups = linkGroupChoices();
    for (int i = 0; i < groups.size(); ++i)
        menu.addItem (i + 1, i == 0 ? juce::String ("Off") : "Group " + groups[i], true, group == i);

    menu.addSectionHeader ("This track");
    const int role = rawInt (processor, ids::linkrole);
    const auto roleItem = [&menu] (int id, const char* text, const char* second, bool ticked)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isTicked = ticked;
        item.shortcutKeyDescription = second; // drawn as the item's second text
        menu.addItem (std::move (item));
    };
    roleItem (receiveItem, "Receive", "makes room for the group", role == 0);
    roleItem (sendItem, "Send", "is the key for the group", role == 1);
    return menu;
}

void HeaderBar::showLinkMenu()
{
    showRightAlignedMenu (buildLinkMenu(), linkChip, &HeaderBar::linkMenuResult);
}

// Reverses the ids of buildLinkMenu: 1 writes 0 (off), 3 writes choice 2. The chip isn't touched
// here; it shows the new state at the next refresh.
void HeaderBar::linkMenuResult (int id)
{
    // One gesture each; no undo entry (Link belongs to the instance, not to the sound).
    if (id >= 1 && id <= linkGroupChoices().size())
        setAsGesture (processor, ids::link, static_cast<float> (id - 1));
    else if (id == receiveItem)
        setAsGesture (processor, ids::linkrole, 0.0f);
    else if (id == sendItem)
        setAsGesture (processor, ids::linkrole, 1.0f);
}
} // namespace velmor::ui
