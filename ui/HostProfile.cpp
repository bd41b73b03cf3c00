/*
 * Turns the detected host type, and in one case the host's path, into an index from 0 to 12, and
 * that index into the texts that tell the user how to get a key to the plug-in. Indices 8 to 11 go
 * through composeLinkHostTexts, which builds sentences from nouns; the others copy a finished
 * table row. getHostProfile chains both steps once and keeps the result for the process. The index
 * is the only bond between detection and texts, so a new host needs matching changes in
 * hostProfileIndex and in one of the tables.
 */
#include "ui/HostProfile.h"

#include <iterator>

namespace velmor::ui
{
namespace
{
// Also the index field of the generic row in sidechainHosts, so a lookup with it finds that row
// directly instead of relying on the fallback.
constexpr int unknownHostProfile = 12;
// Offset of the first row of linkHosts. hostProfileIndex returns the same number as a plain 8, so
// the two have to change together.
constexpr int premiereProfile = 8;

/** The host's name and routing texts of a profile whose host routes a sidechain itself. */
struct SidechainTexts
{
    // The search goes by this value, not by the row's position, which allows the gap from 7 to 12.
    // Only the last row's position matters, because it is the fallback.
    int index;
    const char* hostName;
    const char* routeHint;
    const char* keyIsInputHint;
    const char* silentKeyHint;
};

// The straight double quotes in the FL Studio texts quote that host's own menu entry.
constexpr SidechainTexts sidechainHosts[] = {
    { 0, "Live",
      "In Live's Sidechain section, choose the track Velmor should make room for under Audio From.",
      "In Live's Sidechain section, choose another track under Audio From, and keep Mix at 100 %.",
      "Play the key track, or check Audio From in Live's Sidechain section." },
    { 1, "Logic",
      "In the Side Chain menu at the top of Velmor's window, choose the track Velmor should make room for.",
      "In the Side Chain menu at the top of Velmor's window, choose another track.",
      "Play the key track, or check the Side Chain menu at the top of Velmor's window." },
    { 2, "Cubase",
      "Switch on Side-Chain at the top of Velmor's window, then add the track Velmor should make room for as its side-chain source.",
      "Add another track as Velmor's side-chain source.",
      "Play the key track, or check that Side-Chain is on at the top of Velmor's window." },
    { 3, "FL Studio",
      "In the Mixer, send the track Velmor should make room for to this one with \"Sidechain to this track\", then choose it as Velmor's sidechain input in the plug-in's wrapper settings.",
      "Send another mixer track to this one with \"Sidechain to this track\", and choose it as Velmor's sidechain input.",
      "Play the key track, or check the sidechain input in Velmor's wrapper settings." },
    { 4, "Reaper",
      "Send the track Velmor should make room for to this track's channels 3/4: Velmor hears them as its sidechain.",
      "Send another track to this track's channels 3/4.",
      "Play the key track, or check that its send goes to channels 3/4 of this track." },
    { 5, "Bitwig",
      "In the sidechain chooser on Velmor's device, pick the track Velmor should make room for.",
      "In the sidechain chooser on Velmor's device, pick another track.",
      "Play the key track, or check the sidechain chooser on Velmor's device." },
    { 6, "Studio One",
      "Click Sidechain at the top of Velmor's window and pick the track Velmor should make room for.",
      "Click Sidechain at the top of Velmor's window and pick another track.",
      "Play the key track, or check Sidechain at the top of Velmor's window." },
    { 7, "Pro Tools",
      "Choose a bus in the Key Input menu at the top of Velmor's window, and send the track Velmor should make room for to that bus.",
      "Choose a different bus in the Key Input menu.",
      "Play the key track, or check the Key Input menu and the send to that bus." },
    { 12, "your DAW",
      "Route the track Velmor should make room for to Velmor's sidechain input. No sidechain in your app? Use Link: a second Velmor on that track set to Send.",
      "Route another track to Velmor's sidechain input.",
      "Play the key track, or check the sidechain routing (or the Link group) in your app." },
};

/** The hosts without plug-in sidechain, profiles 8 to 11 in order. */
struct LinkHost
{
    const char* hostName;
    // Completes the quoted caption "This is the ...", while keyTrackNoun completes "put Velmor on
    // the ... too". Both follow "the", so neither carries an article.
    const char* keyNoun;
    const char* keyTrackNoun;
    bool isMusicHost;
};

// Position is the key here: swapping two rows swaps the texts of two hosts. buildHostProfile takes
// its upper bound from the size of this table, so a fifth row would claim index 12 and hide the
// generic profile.
constexpr LinkHost linkHosts[] = {
    { "Premiere Pro", "dialogue", "dialogue track", false },
    { "DaVinci Resolve", "dialogue", "dialogue track", false },
    { "Final Cut Pro", "dialogue", "dialogue clip", false },
    { "GarageBand", "vocal", "vocal track", true },
};
} // namespace

juce::String quoted (const juce::String& text)
{
    // The explicit UTF-8 pointer is needed because the plain const char* constructor of
    // juce::String expects ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9c")) + text
         + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"));
}

HostProfile composeLinkHostTexts (const juce::String& hostName, const juce::String& keyNoun,
                                  const juce::String& keyTrackNoun, bool isMusicHost)
{
    // With "Final Cut Pro", "dialogue" and "dialogue clip" the route hint asks for Velmor on the
    // dialogue clip too and a click on “This is the dialogue” in that one.
    HostProfile p;
    p.hostName = hostName;
    p.keyNoun = keyNoun;
    p.keyTrackNoun = keyTrackNoun;
    // The two quoted phrases are the captions of the spectrum view's role buttons.
    p.routeHint = hostName + " can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the "
                + keyTrackNoun + " too and click " + quoted ("This is the " + keyNoun) + " in it, then "
                + quoted ("This is the music") + " in this one.";
    // There is no sidechain source to re-pick in these hosts, so the same set-up instructions
    // answer both cases. The copy has to follow the line that completes routeHint.
    p.keyIsInputHint = p.routeHint;
    p.silentKeyHint = "Play the " + keyTrackNoun + ", or check that its Velmor sends in the same Link group as this one.";
    // Must be set, since the struct starts with true.
    p.hasPluginSidechain = false;
    p.isMusicHost = isMusicHost;
    return p;
}

HostProfile buildHostProfile (int index)
{
    // Both bounds are checked before the subtraction, which keeps the array access in range. Index
    // 10 gives row 2, Final Cut Pro; index 12 fails 12 < 8 + 4 and goes on to the other table.
    if (index >= premiereProfile && index < premiereProfile + static_cast<int> (std::size (linkHosts)))
    {
        const auto& h = linkHosts[index - premiereProfile];
        return composeLinkHostTexts (h.hostName, h.keyNoun, h.keyTrackNoun, h.isMusicHost);
    }

    // The last row is "your DAW", which also stands for any index outside the table.
    const SidechainTexts* texts = &sidechainHosts[std::size (sidechainHosts) - 1];
    // Index 7 moves the pointer to the Pro Tools row; -1 or 40 matches nothing and leaves it on
    // the last row, so texts is never null.
    for (const auto& t : sidechainHosts)
        if (t.index == index)
            texts = &t;

    // The nouns and both flags keep the struct's defaults: "key", "key track", a plug-in sidechain
    // and a music host. The generic profile gets them too.
    HostProfile p;
    p.hostName = texts->hostName;
    p.routeHint = texts->routeHint;
    p.keyIsInputHint = texts->keyIsInputHint;
    p.silentKeyHint = texts->silentKeyHint;
    return p;
}

// By the framework's host types. This framework version has no type for Fender Studio Pro,
// so that host cannot be told apart and gets the generic profile.
int hostProfileIndex (juce::PluginHostType::HostType type, const juce::String& hostPath)
{
    using H = juce::PluginHostType;
    // Related hosts share a profile: MainStage gets Logic's texts and Nuendo gets Cubase's.
    switch (type)
    {
        case H::AbletonLive6: case H::AbletonLive7: case H::AbletonLive8: case H::AbletonLive9:
        case H::AbletonLive10: case H::AbletonLive11: case H::AbletonLiveGeneric:
            return 0;
        case H::AppleLogic: case H::AppleMainStage:
            return 1;
        case H::SteinbergCubase4: case H::SteinbergCubase5: case H::SteinbergCubase5Bridged:
        case H::SteinbergCubase6: case H::SteinbergCubase7: case H::SteinbergCubase8:
        case H::SteinbergCubase8_5: case H::SteinbergCubase9: case H::SteinbergCubase9_5:
        case H::SteinbergCubase10: case H::SteinbergCubase10_5: case H::SteinbergCubaseGeneric:
        case H::SteinbergNuendo3: case H::SteinbergNuendo4: case H::SteinbergNuendo5:
        case H::SteinbergNuendoGeneric:
            return 2;
        case H::FruityLoops:        return 3;
        case H::Reaper:             return 4;
        case H::BitwigStudio:       return 5;
        case H::StudioOne:          return 6;
        case H::AvidProTools:       return 7;
        case H::AdobePremierePro:   return 8;
        case H::DaVinciResolve:     return 9;
        case H::FinalCut:           return 10;
        case H::AppleGarageBand:    return 11;
        // Leaves the switch instead of returning, so that a type not listed above still reaches
        // the path test.
        default:
            break;
    }
    // Adobe Media Encoder renders Premiere's sequences with their effects.
    return hostPath.containsIgnoreCase ("Media Encoder") ? premiereProfile : unknownHostProfile;
}

const HostProfile& getHostProfile()
{
    // The language serialises the initialisation of a local static, so threads that make the first
    // call together still build one record. The returned reference stays valid until static
    // destruction.
    static const HostProfile profile = buildHostProfile (
        hostProfileIndex (juce::PluginHostType().type, juce::PluginHostType::getHostPath()));
    return profile;
}
} // namespace velmor::ui
