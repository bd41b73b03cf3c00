// When the effect has nothing to work with, the spectrum view says why and what to do, in the
// words of the host it runs in: the guidance card with its two Link role buttons, the status
// line (bypass, listen mode, Send role), the listen selector and the picture's hover help.
#include "ui/views/SpectrumView.h"

#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"
#include "processor/PresetManager.h"
#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Help.h"
#include "ui/views/ViewParameters.h"

namespace velmor::ui
{
namespace
{
// setRole() compares the current preset's name with this one; any other name counts as a sound the
// user has chosen.
const juce::String defaultPresetName { "Default" };

// Tells updateGuidance() whether the card has to be laid out again. A field added to Guidance
// needs a place here too, or a change in it alone would leave the old card standing.
bool operator== (const Guidance& a, const Guidance& b)
{
    return a.title == b.title && a.text == b.text && a.showRoleButtons == b.showRoleButtons;
}

/** The role buttons' captions and the status line's text. */
juce::Font captionFont() { return makeFont (fontHeight::size11_5, medium); }
} // namespace

// The name is also the key by which setRole() finds the preset in the factory list, so the two
// have to match exactly; without a match no preset is loaded. The static is built on the first
// call and can be returned by reference from then on.
const juce::String& getDialoguePresetName()
{
    static const juce::String name { "Dialogue over music" };
    return name;
}

juce::StringArray SpectrumView::listenLabels() { return listenChoices(); }

// Null when the view runs without a processor, so callers test it before use.
PresetManager* SpectrumView::presetServices() const noexcept
{
    return processor != nullptr ? &processor->presets : nullptr;
}

// The caller keeps the returned lock in a named variable for as long as it uses the presets; a
// discarded temporary would unlock at once. The mutex has to be recursive, because setRole() still
// holds the lock when updateGuidance() leads to computeGuidance(), which takes it again on the
// same thread. Without a processor the lock is empty and owns nothing.
std::unique_lock<std::recursive_mutex> SpectrumView::lockPresetServices() const
{
    return processor != nullptr ? processor->lockServices() : std::unique_lock<std::recursive_mutex>();
}

// hostProfile has to be set before this runs, since setRoleHelp() reads it.
void SpectrumView::buildControls()
{
    listenSelector.caption = "Listen";
    // The selector sits on the music: its backing is dense enough that the dim captions of the
    // choices not taken keep a contrast of 3:1 over the brightest music shown under it.
    listenSelector.backgroundAlpha = 242.0f / 255.0f;
    // Titles and texts go by position, in the order of the listen parameter's values that
    // statusLineText() also uses: 0 the result, 1 the change, 2 the key.
    listenSelector.setSegmentHelp ({ "Output", "Change", "Key" },
                                   { "Hear the result.", "Hear only what Velmor takes away from the music.",
                                     "Hear the key on its own." });
    addAndMakeVisible (listenSelector);

    // Added hidden, unlike the selector: updateGuidance() shows both buttons once a card asks for
    // them, and places them first.
    addChildComponent (keyRoleButton);
    addChildComponent (musicRoleButton);
    keyRoleButton.onClick = [this] { setRole (true); };
    musicRoleButton.onClick = [this] { setRole (false); };

    setRoleHelp();
}

// Called again from updateGuidance() while the buttons show, so the words follow a change of host
// profile.
void SpectrumView::setRoleHelp()
{
    // The title is the button's caption: the host's own word for the key.
    setHelp (keyRoleButton, "This is the " + hostProfile->keyNoun,
             "Makes this Velmor the key for Link group A: it passes this track through unchanged and tells the "
             "Velmors set to receive in group A what it hears.");
    juce::String musicHelp = "Makes this Velmor receive Link group A: the music makes room for every Velmor that "
                             "sends in group A.";
    // The same host condition as in setRole(), so the help promises the speech preset just where a
    // click may load it.
    if (! hostProfile->isMusicHost)
        musicHelp << " A new Velmor also takes the preset " << quoted (getDialoguePresetName()) << ", made for speech.";
    setHelp (musicRoleButton, "This is the music", musicHelp);
}

//==============================================================================
Guidance SpectrumView::computeGuidance() const
{
    auto& tree = sources.parameters;
    // Limited because it serves as an index into linkGroupChoices(): 0 stands for no link, 1 for
    // group A.
    const int link = juce::jlimit (0, 4, (int) readRawValue (tree, ids::link));
    const bool sending = link > 0 && readRawValue (tree, ids::linkrole) > 0.5f;
    const auto& profile = *hostProfile;
    const auto group = linkGroupChoices()[link];

    if (sending)
    {
        // A sender needs advice only in a host without plug-in sidechains, and only until a first
        // receiver is fed.
        if (profile.hasPluginSidechain || sources.receiversFed.load (std::memory_order_relaxed) != 0)
            return {};
        return { "Now the music",
                 "This Velmor sends the " + profile.keyNoun + " to Link " + group
                     + " and leaves this track as it is. Put Velmor on the music too and click "
                     + quoted ("This is the music") + " there.",
                 false };
    }

    // A linked sender counts as a key even while it is silent. Otherwise one band above -100 dB is
    // enough, and the loop stops there.
    bool keyPresent = sources.sendersHeard.load (std::memory_order_relaxed) > 0;
    for (int i = 0; i < bandCount && ! keyPresent; ++i)
        keyPresent = shownKeyDb[i] > -100.0f;
    if (keyPresent)
        return {};

    if (link < 1)
    {
        const bool connected = sources.display.keyConnected.load (std::memory_order_relaxed);
        // Tested before the connection, so a sidechain that carries this very track gets its own
        // hint rather than the one for a silent key.
        if (sources.keyMirrorsInput.load (std::memory_order_relaxed))
            return { "The sidechain is this track itself", profile.keyIsInputHint, false };
        if (profile.hasPluginSidechain)
            return connected ? Guidance { "Waiting for the key", profile.silentKeyHint, false }
                             : Guidance { "No key yet", profile.routeHint, false };
        // This card asks for the role buttons: without a sidechain the instances have to be
        // linked, and a click on a button does that through setRole().
        return { "Which track is this?",
                 profile.hostName + " can't send a sidechain to plug-ins, so Velmors link up instead. Put one on the "
                     + profile.keyNoun + " and one on the music, and tell each which it is.",
                 true };
    }

    Guidance g;
    if (profile.hasPluginSidechain)
    {
        g.title = "Waiting for Link " + group;
        g.text = "Play, or set a Velmor on the key track to send in group " + group + ".";
    }
    else
    {
        g.title = "Waiting for the " + profile.keyNoun;
        g.text = "Play, or put Velmor on the " + profile.keyTrackNoun + " too and click "
               + quoted ("This is the " + profile.keyNoun) + " there (or set its Link to Send in group " + group + ").";
    }
    // Held until the return, because currentName is compared as a string and must not change
    // meanwhile.
    const auto lock = lockPresetServices();
    if (! profile.isMusicHost && sources.presets != nullptr && sources.presets->currentName == getDialoguePresetName())
        g.text << " This one is set for speech: the preset " << quoted (getDialoguePresetName()) << ".";
    return g;
}

// Works out the card afresh on each call, but lays out its text only when the card or the plot's
// width has changed. The buttons are placed after that, since they sit inside guidanceTextBounds.
void SpectrumView::updateGuidance()
{
    const auto g = computeGuidance();
    if (! (g == shownGuidance) || guidanceLayoutWidth != plotBounds.getWidth())
    {
        shownGuidance = g;
        guidanceLayoutWidth = plotBounds.getWidth();
        guidanceTextBounds = layoutGuidanceCard (shownGuidance, guidanceLayout);
    }

    const bool shown = g.title.isNotEmpty() && g.showRoleButtons;
    if (shown)
    {
        // The key button's caption carries the host's word for the key, so it is set before its
        // width is measured.
        const auto keyCaption = "This is the " + hostProfile->keyNoun;
        if (keyRoleButton.getButtonText() != keyCaption)
            keyRoleButton.setButtonText (keyCaption);
        setRoleHelp(); // in the words of the host profile in use (unchanged values cost nothing)
        const auto font = captionFont();
        // Each button is its caption plus 20 px on either side. The pair with its 12 px gap is
        // centred on the card: two buttons of 160 px around x = 400 start at 400 - 332 / 2 = 234
        // and at 406.
        const int w1 = juce::roundToInt (font.getStringWidthFloat (keyRoleButton.getButtonText()) + 40.0f);
        const int w2 = juce::roundToInt (font.getStringWidthFloat (musicRoleButton.getButtonText()) + 40.0f);
        const auto c = guidanceTextBounds;
        const int left = juce::roundToInt (c.getCentreX()) - (w1 + w2 + 12) / 2;
        // The buttons are 30 px high and end 2 px above the text area's bottom, within the 50 px
        // that layoutGuidanceCard() adds for them. That leaves 18 px below the text.
        const int top = juce::roundToInt (c.getBottom()) - 32;
        keyRoleButton.setBounds (left, top, w1, 30);
        musicRoleButton.setBounds (left + w1 + 12, top, w2, 30);
    }
    // Both buttons change together, so one stands for the two. The repaint comes only when they
    // appear or go.
    if (shown != keyRoleButton.isVisible())
    {
        keyRoleButton.setVisible (shown);
        musicRoleButton.setVisible (shown);
        repaint();
    }
}

// Fills the layout and returns the area for title, text and buttons; the card's border is added in
// drawGuidanceCard(). The result belongs to the plot width it was made for, which is why callers
// store guidanceLayoutWidth beside it.
juce::Rectangle<float> SpectrumView::layoutGuidanceCard (const Guidance& g, juce::TextLayout& layout) const
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredTop);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (g.text, makeFont (fontHeight::size12, regular), Palette::textMuted);
    // Lines are at most 560 px wide and leave at least 60 px free on each side of the plot.
    layoutBalanced (layout, text, std::min (560.0f, plotBounds.getWidth() - 120.0f));

    const float width = std::max (layout.getWidth(), g.showRoleButtons ? 400.0f : 360.0f);
    // 34 px are the title's 30 and the gap of 4, and 50 px are the buttons' strip.
    // drawGuidanceCard() cuts off the same amounts, so the numbers have to change together. Text
    // 32 px high with buttons makes 116 px.
    const float height = layout.getHeight() + 34.0f + (g.showRoleButtons ? 50.0f : 0.0f);
    const auto centre = plotBounds.getCentre();
    // Slightly above the middle, by 6 % of the plot's height: in a plot 600 px high, the area's
    // centre moves up by 36 px.
    return { centre.x - width / 2.0f, centre.y - height / 2.0f - 0.06f * plotBounds.getHeight(), width, height };
}

void SpectrumView::drawGuidanceCard (juce::Graphics& g)
{
    // A paint may come after a resize but before the next updateGuidance(); the text is then laid
    // out here for the new width.
    if (guidanceLayoutWidth != plotBounds.getWidth())
    {
        guidanceLayoutWidth = plotBounds.getWidth();
        guidanceTextBounds = layoutGuidanceCard (shownGuidance, guidanceLayout);
    }
    if (shownGuidance.title.isEmpty())
        return;

    const auto r = guidanceTextBounds;
    // The visible card is wider than the text area by 24 px at each side and taller by 18 px above
    // and below, so the clip test has to use this larger rectangle.
    const auto card = juce::Rectangle<float> (r.getX() - 24.0f, r.getY() - 18.0f, r.getWidth() + 48.0f, r.getHeight() + 36.0f);
    if (! g.getClipBounds().toFloat().intersects (card))
        return; // a partial repaint elsewhere
    drawCard (g, card, 18.0f, 0.9f);

    auto area = r;
    g.setFont (makeFont (fontHeight::size19, light));
    g.setColour (Palette::text.withAlpha ((juce::uint8) 0xf0));
    // The limits by the remaining height keep a small area from being cut by more than it has.
    g.drawText (shownGuidance.title, area.removeFromTop (std::min (area.getHeight(), 30.0f)), juce::Justification::centred,
                false);
    area.removeFromTop (std::min (area.getHeight(), 4.0f));
    if (shownGuidance.showRoleButtons)
        area.removeFromBottom (std::min (area.getHeight(), 50.0f));
    const float w = guidanceLayout.getWidth();
    // The layout's own width is centred in the area, which may be wider because of its minimum of
    // 360 or 400 px.
    guidanceLayout.draw (g, { area.getCentreX() - w / 2.0f, area.getY(), w, area.getHeight() });
}

//==============================================================================
std::pair<juce::String, juce::Colour> SpectrumView::statusLineText() const
{
    auto& tree = sources.parameters;
    if (readRawValue (tree, ids::bypass) > 0.5f)
        return { "Bypassed", Palette::amber };

    const int listen = (int) readRawValue (tree, ids::listen);
    // The dot keeps the listen mode's colour while sending, so the mode still shows although the
    // text speaks of the link.
    const auto dot = listen == 1 ? Palette::lilac : (listen == 2 ? Palette::textBright : Palette::accent);
    const int link = juce::jlimit (0, 4, (int) readRawValue (tree, ids::link));
    if (link > 0 && readRawValue (tree, ids::linkrole) > 0.5f)
    {
        const int fed = sources.receiversFed.load (std::memory_order_relaxed);
        const auto receivers = fed <= 0 ? juce::String ("no receiver yet")
                             : fed == 1 ? juce::String ("1 Velmor makes room")
                                        : juce::String (fed) + " Velmors make room";
        return { "Sending to Link " + linkGroupChoices()[link] + ", not changing this track (" + receivers + ")", dot };
    }

    if (listen == 1)
        return { "Hearing only what Velmor takes away", dot };
    if (listen == 2)
        return { "Hearing the key", dot };
    return {};
}

juce::Rectangle<float> SpectrumView::statusLinePill (const juce::String& text) const
{
    // The 40 px are 28 at the left, where the dot sits, and 12 at the right, just as
    // drawStatusLine() divides them. Both measure and draw with captionFont(); another font in one
    // of them would cut the text or leave a gap.
    const float width = captionFont().getStringWidthFloat (text) + 40.0f;
    const auto selector = listenSelector.getBounds();
    // Centred on the plot unless that comes within 10 px of the listen selector. A pill 240 px
    // wide around x = 500 would start at 380; with the selector at 600 it moves to 350.
    const float x = std::min (plotBounds.getCentreX() - width / 2.0f, (float) selector.getX() - 10.0f - width);
    // Half the pill's 30 px above the selector's middle, so both share one centre line.
    const float y = (float) (selector.getY() + selector.getHeight() / 2 - 15);
    return { x, y, width, 30.0f };
}

void SpectrumView::drawStatusLine (juce::Graphics& g)
{
    const auto [text, dot] = statusLineText();
    if (text.isEmpty())
        return;

    const auto font = captionFont();
    const auto pill = statusLinePill (text);
    const float x = pill.getX(), y = pill.getY();
    if (! g.getClipBounds().toFloat().intersects (pill))
        return;

    drawCard (g, pill, 15.0f, 0.85f);
    const float cx = x + 16.0f, cy = pill.getCentreY();
    g.setColour (dot.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour (dot);
    g.fillEllipse (cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    g.setFont (font);
    g.setColour (Palette::text);
    g.drawText (text, juce::Rectangle<float>::leftTopRightBottom (x + 28.0f, y, pill.getRight() - 12.0f, pill.getBottom()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void SpectrumView::setRole (bool isKey)
{
    auto& tree = sources.parameters;
    writeRealValueAsGesture (tree.getParameter (ids::link), 1.0f); // group A
    writeRealValueAsGesture (tree.getParameter (ids::linkrole), isKey ? 1.0f : 0.0f);

    // A video editor's new music instance takes the speech preset; a chosen or changed sound stays.
    const auto lock = lockPresetServices();
    if (auto* presets = presetServices(); presets != nullptr && ! isKey && ! hostProfile->isMusicHost
                                          && presets->currentName == defaultPresetName && ! presets->isModified())
    {
        // The factory list is searched by name, so its order may change without harm here.
        const auto& factory = getFactoryPresets();
        for (size_t i = 0; i < factory.size(); ++i)
            if (getDialoguePresetName() == factory[i].name)
            {
                presets->loadFactoryPreset ((int) i);
                break;
            }
    }

    // Comes after the writes, so the card already answers the new role: in a host without plug-in
    // sidechains, a key with no receiver yet gets "Now the music".
    updateGuidance();
    repaint();
}

std::pair<juce::String, juce::String> SpectrumView::getHelpUnderMouse() const
{
    // Without a hovered side this reads "High", but the last return makes no use of it.
    const juce::String w = hoverSide == lowSide ? "Low" : "High";
    switch (hoverPart)
    {
        case limitLine:
            return { w + " limit", "Velmor works only " + juce::String (hoverSide == lowSide ? "above" : "below")
                                       + " this line. Drag it. Hover shows its fade; click keeps the fade open; "
                                         "scroll changes the fade's width." };
        case fadeWidthHandle:
            return { "Fade width", "Drag sideways: how far beyond the limit Velmor fades out. Double-click resets." };
        case softnessHandle:
        case softnessCurve:
            return { "Fade softness", "Pull the curve up or down: soft shoulders, or a straight ramp. Double-click resets." };
        case fadeRegion:
            // The fade's area has no text of its own and goes on to the text for its side, as does
            // a part not listed here.
            break;
    }
    if (hoverSide != noSide)
        return { w + " fade", "Drag the diamond for its width and pull the curve for its softness. Scroll: width. "
                              "Shift-scroll: softness." };
    return { "The picture", "The glowing shape is your music and the fine glowing line is the key. Where the music "
                            "steps down under a faint line, Velmor is making room right now: the line is where the "
                            "music was." };
}
} // namespace velmor::ui
