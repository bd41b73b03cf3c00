// Which host application the editor runs in, and how to say, in that host's own words, where
// the key must be routed, what to do when the key is the track itself and what to check when
// it is silent. Hosts that cannot route a sidechain to plug-ins get texts that explain the Link
// set-up instead, with their own word for the key. One profile per process, built on first use.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::ui
{
struct HostProfile
{
    juce::String hostName;
    /** Shown when no key arrives: how to route one in this host. */
    juce::String routeHint;
    /** Shown when the sidechain carries the track itself: choose another track. */
    juce::String keyIsInputHint;
    /** Shown when a key is routed but silent. */
    juce::String silentKeyHint;
    bool hasPluginSidechain = true;
    /** False for the video editors, which get the dialogue wording. */
    bool isMusicHost = true;
    juce::String keyNoun { "key" };
    juce::String keyTrackNoun { "key track" };
};

/** The profile of the host this process runs in, recognised and built on the first call (from
    any thread); every later call returns the same record. */
[[nodiscard]] const HostProfile& getHostProfile();

/** The profile index (0..12) of a host type; hosts the table does not name get 12, or 8 (the
    Premiere Pro profile) when the host's path contains "Media Encoder" in any case. */
[[nodiscard]] int hostProfileIndex (juce::PluginHostType::HostType type, const juce::String& hostPath);

/** The profile of index 0..12; any other index gives 12 ("your DAW"). */
[[nodiscard]] HostProfile buildHostProfile (int index);

/** The profile of a host without plug-in sidechain: Link texts in its own nouns. */
[[nodiscard]] HostProfile composeLinkHostTexts (const juce::String& hostName, const juce::String& keyNoun,
                                                const juce::String& keyTrackNoun, bool isMusicHost);

/** The text in typographic double quotation marks. */
[[nodiscard]] juce::String quoted (const juce::String& text);
} // namespace velmor::ui
