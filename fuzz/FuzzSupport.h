#pragma once
// What the fuzzers of the stored formats share: the framework's message manager (a processor
// runs timers), a HOME of their own in a new temporary folder (the presets folder and the start
// file resolve inside it, never among a user's files), the processor each input meets in the
// same starting state, and the failure of an input: a line saying what went wrong, then abort,
// so that libFuzzer keeps the input that did it.
#include "processor/VelmorProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace velmor::fuzz
{
/** Once per process, from LLVMFuzzerInitialize: the message manager and the HOME. The
    framework, like the fuzzers' processors, lives until the process ends: torn down by exit
    handlers it would meet its own statics already gone. */
inline void initialise()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    // Files written per input: on the memory file system where there is one.
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    static const juce::File home = base.getChildFile ("velmor-fuzz-" + juce::Uuid().toString());
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    std::atexit ([] { home.deleteRecursively(); });
}

/** A stored state: the framework's XML chunk ("VC2!", the text's length, the text, a zero). */
[[nodiscard]] inline juce::MemoryBlock chunkOf (const void* text, std::size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!" as a little-endian word
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The input as the whole content of the file, an empty file for an empty input. */
[[nodiscard]] inline bool writeInput (const juce::File& file, const void* data, std::size_t size)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (data, size)
        && (out.flush(), out.getStatus().wasOk());
}

/** Fails the input unless the condition holds. */
inline void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "\nvelmor fuzz: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

[[nodiscard]] inline juce::MemoryBlock stateOf (VelmorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The XML text of a stored state. */
[[nodiscard]] inline juce::String textOf (const juce::MemoryBlock& state)
{
    return state.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                                         static_cast<int> (state.getSize() - 9))
                               : juce::String();
}

inline void restore (VelmorProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

/** A state unlike a fresh instance's: every parameter moved, another preset name, both A/B
    slots used, slot B active, another scale and page, learned key levels. */
[[nodiscard]] inline juce::MemoryBlock movedState()
{
    VelmorProcessor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.37f);
    processor.presets.currentName = "Moved";
    processor.presets.markUnmodified();
    processor.abSlots.select (1);
    processor.parameters.getParameter ("depth")->setValueNotifyingHost (0.8f);
    processor.windowScale = 1.5f;
    processor.page = 3;
    // Learned levels come only from audio or a stored state; added to the stored text.
    const auto withKey = textOf (stateOf (processor)).replace ("</VelmorSession>",
                                       "<Key autoStart=\"-42.0\" autoRange=\"18.0\" held=\"0.25\"/></VelmorSession>");
    return chunkOf (withKey.toRawUTF8(), withKey.getNumBytesAsUTF8());
}
} // namespace velmor::fuzz

/** libFuzzer's set-up hook, the same for every fuzzer here (each is a program of one file). */
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    velmor::fuzz::initialise();
    return 0;
}
