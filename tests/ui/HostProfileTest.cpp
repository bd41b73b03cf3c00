// Host profiles: which host type gets which profile, and every text of every profile, written
// out here as the user reads them.
#include "ui/HostProfile.h"

#include <gtest/gtest.h>

namespace velmor::ui
{
namespace
{
using H = juce::PluginHostType;

// juce::String's plain const char* constructor is meant for ASCII, so the quotation marks written
// as UTF-8 bytes in the table below have to be decoded explicitly before they are compared.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// One row of the mapping: a host type as JUCE detects it and the profile index it must give.
// Several types may share an index, as the Live, Logic and Cubase/Nuendo rows do.
struct HostCase
{
    H::HostType type;
    int profile;
};

// The type and the path are passed in as arguments, so the mapping can be checked for hosts that
// are not running. The path used here does not contain "media encoder", which leaves the type
// alone to decide.
TEST (HostProfile, everyNamedHostGetsItsProfile)
{
    const HostCase cases[] = {
        { H::AbletonLive6, 0 }, { H::AbletonLive7, 0 }, { H::AbletonLive8, 0 }, { H::AbletonLive9, 0 },
        { H::AbletonLive10, 0 }, { H::AbletonLive11, 0 }, { H::AbletonLiveGeneric, 0 },
        { H::AppleLogic, 1 }, { H::AppleMainStage, 1 },
        { H::SteinbergCubase4, 2 }, { H::SteinbergCubase5, 2 }, { H::SteinbergCubase5Bridged, 2 },
        { H::SteinbergCubase6, 2 }, { H::SteinbergCubase7, 2 }, { H::SteinbergCubase8, 2 },
        { H::SteinbergCubase8_5, 2 }, { H::SteinbergCubase9, 2 }, { H::SteinbergCubase9_5, 2 },
        { H::SteinbergCubase10, 2 }, { H::SteinbergCubase10_5, 2 }, { H::SteinbergCubaseGeneric, 2 },
        { H::SteinbergNuendo3, 2 }, { H::SteinbergNuendo4, 2 }, { H::SteinbergNuendo5, 2 },
        { H::SteinbergNuendoGeneric, 2 },
        { H::FruityLoops, 3 }, { H::Reaper, 4 }, { H::BitwigStudio, 5 }, { H::StudioOne, 6 },
        { H::AvidProTools, 7 }, { H::AdobePremierePro, 8 }, { H::DaVinciResolve, 9 },
        { H::FinalCut, 10 }, { H::AppleGarageBand, 11 },
        // Hosts outside the table.
        { H::UnknownHost, 12 }, { H::SteinbergWavelab5, 12 }, { H::SteinbergWavelabGeneric, 12 },
        { H::Ardour, 12 }, { H::AdobeAudition, 12 }, { H::TracktionWaveform, 12 },
        { H::JUCEPluginHost, 12 }, { H::pluginval, 12 },
    };
    for (const auto& c : cases)
    {
        // This object only supplies a readable name for the failure message. Its constructor
        // detects the running process, so the type has to be overwritten before
        // getHostDescription() can name the row's host.
        H host;
        host.type = c.type;
        EXPECT_EQ (hostProfileIndex (c.type, "/usr/bin/host"), c.profile) << host.getHostDescription();
    }
}

// The path is a fallback for types that have no profile of their own. An unknown host, or a
// Wavelab type that would otherwise get 12, becomes 8 when its path contains "media encoder" in
// upper, lower or mixed case.
TEST (HostProfile, mediaEncoderInTheHostPathGetsThePremiereProfileInAnyCase)
{
    EXPECT_EQ (hostProfileIndex (H::UnknownHost, "C:\\Program Files\\Adobe\\Adobe Media Encoder 2024\\Adobe Media Encoder.exe"), 8);
    EXPECT_EQ (hostProfileIndex (H::UnknownHost, "/opt/adobe media encoder/encoder"), 8);
    EXPECT_EQ (hostProfileIndex (H::SteinbergWavelab8, "/x/MEDIA ENCODER/y"), 8);
    // The two words must stand together with a space between them: here a slash parts them, so the
    // result stays the generic 12.
    EXPECT_EQ (hostProfileIndex (H::UnknownHost, "/opt/media/encoder"), 12);
    // A named host keeps its own profile whatever its path says.
    EXPECT_EQ (hostProfileIndex (H::Reaper, "/opt/Media Encoder/reaper"), 4);
}

// The expected contents of one profile. The texts are raw UTF-8 bytes and go through utf8() before
// the comparison; index is what buildHostProfile() is called with.
struct ProfileCase
{
    int index;
    const char* hostName;
    const char* routeHint;
    const char* keyIsInputHint;
    const char* silentKeyHint;
    bool hasPluginSidechain;
    bool isMusicHost;
    const char* keyNoun;
    const char* keyTrackNoun;
};

// Rows 8 to 11 are the hosts without a plug-in sidechain: their routeHint and keyIsInputHint are
// the same Link instructions. Row 11 shows why the two flags are separate, since it has no
// sidechain yet is a music host. When editing a text, mind that a hex escape takes in all hex
// digits that follow it: \x9c before "This" ends at the T, but before a word starting with a to f
// it would swallow that letter.
const ProfileCase profiles[] = {
    { 0, "Live",
      "In Live's Sidechain section, choose the track Velmor should make room for under Audio From.",
      "In Live's Sidechain section, choose another track under Audio From, and keep Mix at 100 %.",
      "Play the key track, or check Audio From in Live's Sidechain section.",
      true, true, "key", "key track" },
    { 1, "Logic",
      "In the Side Chain menu at the top of Velmor's window, choose the track Velmor should make room for.",
      "In the Side Chain menu at the top of Velmor's window, choose another track.",
      "Play the key track, or check the Side Chain menu at the top of Velmor's window.",
      true, true, "key", "key track" },
    { 2, "Cubase",
      "Switch on Side-Chain at the top of Velmor's window, then add the track Velmor should make room for as its side-chain source.",
      "Add another track as Velmor's side-chain source.",
      "Play the key track, or check that Side-Chain is on at the top of Velmor's window.",
      true, true, "key", "key track" },
    { 3, "FL Studio",
      "In the Mixer, send the track Velmor should make room for to this one with \"Sidechain to this track\", then choose it as Velmor's sidechain input in the plug-in's wrapper settings.",
      "Send another mixer track to this one with \"Sidechain to this track\", and choose it as Velmor's sidechain input.",
      "Play the key track, or check the sidechain input in Velmor's wrapper settings.",
      true, true, "key", "key track" },
    { 4, "Reaper",
      "Send the track Velmor should make room for to this track's channels 3/4: Velmor hears them as its sidechain.",
      "Send another track to this track's channels 3/4.",
      "Play the key track, or check that its send goes to channels 3/4 of this track.",
      true, true, "key", "key track" },
    { 5, "Bitwig",
      "In the sidechain chooser on Velmor's device, pick the track Velmor should make room for.",
      "In the sidechain chooser on Velmor's device, pick another track.",
      "Play the key track, or check the sidechain chooser on Velmor's device.",
      true, true, "key", "key track" },
    { 6, "Studio One",
      "Click Sidechain at the top of Velmor's window and pick the track Velmor should make room for.",
      "Click Sidechain at the top of Velmor's window and pick another track.",
      "Play the key track, or check Sidechain at the top of Velmor's window.",
      true, true, "key", "key track" },
    { 7, "Pro Tools",
      "Choose a bus in the Key Input menu at the top of Velmor's window, and send the track Velmor should make room for to that bus.",
      "Choose a different bus in the Key Input menu.",
      "Play the key track, or check the Key Input menu and the send to that bus.",
      true, true, "key", "key track" },
    { 8, "Premiere Pro",
      "Premiere Pro can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue track too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Premiere Pro can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue track too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Play the dialogue track, or check that its Velmor sends in the same Link group as this one.",
      false, false, "dialogue", "dialogue track" },
    { 9, "DaVinci Resolve",
      "DaVinci Resolve can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue track too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "DaVinci Resolve can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue track too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Play the dialogue track, or check that its Velmor sends in the same Link group as this one.",
      false, false, "dialogue", "dialogue track" },
    { 10, "Final Cut Pro",
      "Final Cut Pro can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue clip too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Final Cut Pro can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the dialogue clip too and click \xe2\x80\x9cThis is the dialogue\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Play the dialogue clip, or check that its Velmor sends in the same Link group as this one.",
      false, false, "dialogue", "dialogue clip" },
    { 11, "GarageBand",
      "GarageBand can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the vocal track too and click \xe2\x80\x9cThis is the vocal\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "GarageBand can't send a sidechain to plug-ins, so Velmors link up instead: put Velmor on the vocal track too and click \xe2\x80\x9cThis is the vocal\xe2\x80\x9d in it, then \xe2\x80\x9cThis is the music\xe2\x80\x9d in this one.",
      "Play the vocal track, or check that its Velmor sends in the same Link group as this one.",
      false, true, "vocal", "vocal track" },
    { 12, "your DAW",
      "Route the track Velmor should make room for to Velmor's sidechain input. No sidechain in your app? Use Link: a second Velmor on that track set to Send.",
      "Route another track to Velmor's sidechain input.",
      "Play the key track, or check the sidechain routing (or the Link group) in your app.",
      true, true, "key", "key track" },
};

// The texts are compared whole, so a change of wording in a profile has to be made in the table
// above as well. A new profile needs a row here to be covered.
TEST (HostProfile, everyProfileHasItsTextsFlagsAndNounsExactly)
{
    for (const auto& c : profiles)
    {
        // The EXPECT checks carry on after a failure, and many rows have similar texts; the trace
        // adds the profile index to each message so the row can be found.
        SCOPED_TRACE (c.index);
        const auto p = buildHostProfile (c.index);
        EXPECT_EQ (p.hostName, utf8 (c.hostName));
        EXPECT_EQ (p.routeHint, utf8 (c.routeHint));
        EXPECT_EQ (p.keyIsInputHint, utf8 (c.keyIsInputHint));
        EXPECT_EQ (p.silentKeyHint, utf8 (c.silentKeyHint));
        EXPECT_EQ (p.hasPluginSidechain, c.hasPluginSidechain);
        EXPECT_EQ (p.isMusicHost, c.isMusicHost);
        EXPECT_EQ (p.keyNoun, utf8 (c.keyNoun));
        EXPECT_EQ (p.keyTrackNoun, utf8 (c.keyTrackNoun));
    }
}

// The indices lie just below the table, just past its last entry 12, and far beyond it. Each must
// fall back to the generic profile instead of reading outside the table.
TEST (HostProfile, anIndexOutsideTheTableGetsTheGenericProfile)
{
    for (const int index : { -1, 13, 1000 })
    {
        const auto p = buildHostProfile (index);
        EXPECT_EQ (p.hostName, "your DAW");
        // Compared with profile 12 itself, so the fallback is held to the same text without
        // repeating it here.
        EXPECT_EQ (p.routeHint, buildHostProfile (12).routeHint);
    }
}

// A default-constructed profile has no host name or hints, but its flags and nouns already match
// those of a music host with a plug-in sidechain. A profile that sets only its texts therefore
// still has usable nouns.
TEST (HostProfile, aFreshProfileIsEmptyWithKeyNouns)
{
    const HostProfile p;
    EXPECT_TRUE (p.hostName.isEmpty());
    EXPECT_TRUE (p.routeHint.isEmpty() && p.keyIsInputHint.isEmpty() && p.silentKeyHint.isEmpty());
    EXPECT_TRUE (p.hasPluginSidechain);
    EXPECT_TRUE (p.isMusicHost);
    EXPECT_EQ (p.keyNoun, "key");
    EXPECT_EQ (p.keyTrackNoun, "key track");
}

// Lengths and positions count characters, not bytes: each quotation mark takes three bytes in
// UTF-8 but counts as one. "Save" thus gives 1 + 4 + 1 = 6, with the marks at 0 and 5.
TEST (HostProfile, quotedUsesTypographicQuotationMarks)
{
    const auto q = quoted ("Save");
    ASSERT_EQ (q.length(), 6);
    EXPECT_EQ (q[0], static_cast<juce::juce_wchar> (0x201C));
    EXPECT_EQ (q[5], static_cast<juce::juce_wchar> (0x201D));
    // The end index of substring() is exclusive, so 1 to 5 takes the four letters between the
    // marks.
    EXPECT_EQ (q.substring (1, 5), "Save");
    // Empty text is still quoted, which leaves just the two marks.
    EXPECT_EQ (quoted ({}).length(), 2);
}

// The test program has to run as a process that JUCE does not take for one of the named hosts, or
// the generic name expected here would not match.
TEST (HostProfile, thisProcessIsNoNamedHostAndGetsOneLastingGenericProfile)
{
    const auto& first = getHostProfile();
    // The addresses are compared, not the contents: both calls must return the same object, so a
    // reference kept by a caller goes on referring to the profile later calls see.
    EXPECT_EQ (&first, &getHostProfile());
    EXPECT_EQ (first.hostName, "your DAW");
    EXPECT_TRUE (first.hasPluginSidechain);
}
} // namespace
} // namespace velmor::ui
