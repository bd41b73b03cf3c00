// velmor-render: renders a music WAV (and optionally a key WAV) through the engine offline,
// the way the processor drives it, writes the result as a 32-bit float WAV and prints a
// one-line summary (latency, deepest cut, clarity without and with the processing). A tool
// for testing and measuring the engine; it is not part of the plug-in or the program.
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderParameters.h"
#include "tools/render/WavLayout.h"

#include "engine/Engine.h"
#include "engine/VectorKernels.h"
#include "processor/BlockSettings.h"
#include "processor/ParameterPointers.h"
#include "processor/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace velmor::render
{
namespace
{
enum ExitCode
{
    exitRendered = 0,
    exitBadArguments = 1,
    exitBadInput = 2,
    exitOutputFailed = 3
};

constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 768000.0;

/** A failure: the exit code and the one-line message for standard error. */
struct Failure
{
    int code = exitRendered;
    std::string message;

    [[nodiscard]] bool failed() const noexcept { return code != exitRendered; }
};

int report (const Failure& failure)
{
    auto message = failure.message;
    std::replace_if (message.begin(), message.end(), [] (char c) { return c == '\n' || c == '\r'; }, ' ');
    std::cerr << "velmor-render: error: " << message << std::endl;
    return failure.code;
}

juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** True for the sample formats the reader converts: 8, 16, 24 and 32-bit integers and 32-bit
    floats; 64-bit floats are converted here. */
bool isReadableSampleFormat (bool floatingPoint, unsigned int bits) noexcept
{
    return floatingPoint ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

std::string unreadableFormatText (bool floatingPoint, unsigned int bits)
{
    return "has " + std::to_string (bits) + "-bit " + (floatingPoint ? "float" : "integer")
           + " samples; this tool reads 8, 16, 24 and 32-bit integer and 32 and 64-bit float samples";
}

/** Reads 64-bit float samples from the data chunk, which the framework's reader leaves out. */
bool readDoubleSamples (const juce::File& file, const WavLayout& layout, juce::AudioBuffer<float>& samples)
{
    const int channels = samples.getNumChannels();
    const auto bytes = static_cast<std::size_t> (samples.getNumSamples()) * static_cast<std::size_t> (channels) * 8;
    juce::FileInputStream in (file);
    juce::MemoryBlock data;
    if (! in.openedOk() || ! in.setPosition (layout.dataStart)
        || in.readIntoMemoryBlock (data, static_cast<::ssize_t> (bytes)) != bytes)
        return false;

    const auto* p = static_cast<const char*> (data.getData());
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c, p += 8)
        {
            const auto bits = juce::ByteOrder::littleEndianInt64 (p);
            double value = 0.0;
            std::memcpy (&value, &bits, sizeof (value));
            samples.setSample (c, i, static_cast<float> (value));
        }
    return true;
}

/** Reads a whole WAV file of 1 or 2 channels; role names it in messages ("music", "key"). */
Failure readWav (const std::string& path, const std::string& role, AudioFile& out)
{
    auto fail = [&] (const std::string& why) { return Failure { exitBadInput, role + " file '" + path + "': " + why }; };

    const auto file = fileAt (path);
    if (! file.exists())
        return fail ("no such file");
    // A FIFO would block the reader, a device would feed it without end.
    if (! isRegularFile (file))
        return fail ("is not a regular file");

    // Every length the header announces is checked against the file before anything is read.
    WavLayout layout;
    if (const auto problem = inspectWavLayout (file, layout); ! problem.empty())
        return fail (problem);

    // Integer and float formats say their bits plainly, or in the extensible form through
    // their sub-format; a size without a converter would leave the samples unwritten.
    const int coding = layout.formatTag == 0xfffe ? layout.subFormat : layout.formatTag;
    const bool floatingPoint = coding == 3;
    if ((coding == 1 || floatingPoint) && ! isReadableSampleFormat (floatingPoint, static_cast<unsigned int> (layout.bitsPerSample)))
        return fail (unreadableFormatText (floatingPoint, static_cast<unsigned int> (layout.bitsPerSample)));

    // 64-bit floats, which the framework's reader does not take, are read here.
    const bool doubles = floatingPoint && layout.bitsPerSample == 64;
    int channels = layout.channels;
    double sampleRate = layout.sampleRate;
    std::int64_t frames = 0;
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (doubles)
    {
        frames = channels > 0 ? static_cast<std::int64_t> (layout.dataBytes / (static_cast<std::uint64_t> (channels) * 8)) : 0;
    }
    else
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return fail ("cannot be opened");

        juce::WavAudioFormat wav;
        reader.reset (wav.createReaderFor (stream.release(), true));
        if (reader == nullptr || layout.channels == 0)
            return fail ("not a WAV file this tool can read");
        channels = static_cast<int> (reader->numChannels);
        sampleRate = reader->sampleRate;
        frames = reader->lengthInSamples;
    }

    if (channels < 1 || channels > 2)
        return fail ("has " + std::to_string (channels) + " channels; the engine takes 1 or 2");
    if (! (sampleRate >= minSampleRate && sampleRate <= maxSampleRate))
        return fail ("sample rate " + std::to_string (static_cast<long long> (sampleRate))
                     + " Hz is outside 8000 to 768000 Hz");
    if (reader != nullptr && ! isReadableSampleFormat (reader->usesFloatingPointData, reader->bitsPerSample))
        return fail (unreadableFormatText (reader->usesFloatingPointData, reader->bitsPerSample));
    if (frames < 0 || frames > INT_MAX)
        return fail ("is too long");

    // The reader must find the audio the walk found: every whole frame of the data chunk.
    const unsigned int bits = reader != nullptr ? reader->bitsPerSample : 64;
    const auto frameBytes = static_cast<std::uint64_t> (channels) * (bits / 8);
    if (static_cast<std::uint64_t> (frames) != layout.dataBytes / frameBytes)
        return fail ("its audio cannot be read");

    const auto length = static_cast<int> (frames);
    out.samples.setSize (channels, length);
    out.sampleRate = sampleRate;
    const bool read = doubles ? readDoubleSamples (file, layout, out.samples)
                              : reader->read (&out.samples, 0, length, 0, true, true);
    if (! read)
        return fail ("its samples cannot be read");
    return {};
}

/** Writes the buffer as a 32-bit float WAV. The file is replaced only once the whole file
    has been written and synced; a failed write leaves an existing file as it was, and only a
    regular file is ever replaced. */
Failure writeWav (const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto fail = [&] (const std::string& why) { return Failure { exitOutputFailed, "output file '" + path + "': " + why }; };

    const auto file = fileAt (path);
    if (file.isDirectory())
        return fail ("is a folder");
    if (! file.getParentDirectory().isDirectory())
        return fail ("its folder does not exist");
    if (! isAbsentOrRegularFile (file))
        return fail ("is not a regular file; only a regular file is replaced");

    juce::MemoryBlock data;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()),
                                 32, {}, 0));
        if (writer == nullptr)
            return fail ("cannot be made as a 32-bit float WAV");
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            return fail ("the samples cannot be written");
    } // the writer completes the header when it goes

    if (! writeFileAtomically (file, [&data] (juce::OutputStream& out) { return out.write (data.getData(), data.getSize()); }))
        return fail ("cannot be written (the disk may be full); an earlier file is left as it was");
    return {};
}

/** The key, aligned to the music: the same length, padded with silence or cut. */
Failure alignKey (const AudioFile& music, AudioFile& key, const std::string& keyPath)
{
    if (key.sampleRate != music.sampleRate)
        return { exitBadInput, "key file '" + keyPath + "' is at "
                                   + std::to_string (static_cast<long long> (key.sampleRate)) + " Hz but the music is at "
                                   + std::to_string (static_cast<long long> (music.sampleRate))
                                   + " Hz; resample one of them" };

    const int length = music.samples.getNumSamples();
    if (key.samples.getNumSamples() != length)
    {
        const int kept = std::min (length, key.samples.getNumSamples());
        juce::AudioBuffer<float> aligned (key.samples.getNumChannels(), length);
        aligned.clear();
        for (int c = 0; c < aligned.getNumChannels(); ++c)
            aligned.copyFrom (c, 0, key.samples, c, 0, kept);
        key.samples = std::move (aligned);
    }
    return {};
}

/** Watches every control hop of the engine through its Link tap. fetch hands the engine no
    Link data, exactly as if there were no tap; publish comes right after the hop's frame
    stage, when the display holds that hop's values. */
class HopMeter final : public dsp::LinkTap
{
public:
    explicit HopMeter (const dsp::Engine& engineToWatch) : engine (engineToWatch) {}

    const float* fetch (int) noexcept override { return nullptr; }

    void publish (int, const float*) noexcept override
    {
        const auto& display = engine.display;
        deepestCutDb = std::max (deepestCutDb, display.deepestCutDb.load (std::memory_order_relaxed));

        // The clarity readings are written on evaluation hops only; the frame stage restarts
        // its count of hops since the last evaluation on exactly those hops.
        if (engine.hopsSinceEvaluation != 0)
            return;
        const float without = display.clarityWithout.load (std::memory_order_relaxed);
        const float with = display.clarityWith.load (std::memory_order_relaxed);
        if (without >= 0.0f && with >= 0.0f)
        {
            sumWithout += without;
            sumWith += with;
            ++evaluations;
        }
    }

    float deepestCutDb = 0.0f;
    double sumWithout = 0.0;
    double sumWith = 0.0;
    long long evaluations = 0;

private:
    const dsp::Engine& engine;
};

struct RenderResult
{
    int latencySamples = 0;
    float deepestCutDb = 0.0f;
    double clarityWithout = -1.0; // -1: no evaluation hop with both readings
    double clarityWith = -1.0;
    long long evaluations = 0;
};

/** Runs the engine over the whole music in place, as the processor would: prepare, the
    settings, a reset, then per block the processor's own block settings handed over before
    the block. */
RenderResult render (juce::AudioProcessorValueTreeState& tree, AudioFile& music, const AudioFile* key, int blockSize)
{
    const ParameterPointers pointers (tree);
    const int mainChannels = music.samples.getNumChannels();
    const int keyChannels = key != nullptr ? key->samples.getNumChannels() : 0;
    const int length = music.samples.getNumSamples();

    auto engine = std::make_unique<dsp::Engine>();
    engine->prepare (music.sampleRate, mainChannels, keyChannels);

    // The parameters stay as they are for the whole render, so the lookahead applied from
    // the start is the one the processor would report as latency.
    const float lookaheadMs = lookaheadToApply (pointers);

    RenderResult result;
    result.latencySamples = engine->lookaheadSamples (lookaheadMs);

    dsp::ParameterSnapshot snapshot;
    fillParameterSnapshot (pointers, snapshot);
    snapshot.lookahead = lookaheadMs;
    engine->setSettings (snapshot);
    engine->reset();

    HopMeter meter (*engine);
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        float* mainPointers[2] { music.samples.getWritePointer (0, start),
                                 mainChannels > 1 ? music.samples.getWritePointer (1, start) : nullptr };
        const float* keyPointers[2] { keyChannels > 0 ? key->samples.getReadPointer (0, start) : nullptr,
                                      keyChannels > 1 ? key->samples.getReadPointer (1, start) : nullptr };

        // No editor is open, so the key is analysed beyond the band levels only for a sender
        // (or when Ignore Noise asks for it).
        const LinkRole role = fillBlockSnapshot (pointers, lookaheadMs, snapshot);
        engine->analyseKey.store (role.sender);
        engine->setSettings (snapshot);
        engine->process (mainPointers, mainChannels, keyChannels > 0 ? keyPointers : nullptr, keyChannels, n, &meter);
    }

    result.deepestCutDb = meter.deepestCutDb;
    result.evaluations = meter.evaluations;
    if (meter.evaluations > 0)
    {
        result.clarityWithout = meter.sumWithout / static_cast<double> (meter.evaluations);
        result.clarityWith = meter.sumWith / static_cast<double> (meter.evaluations);
    }
    return result;
}

std::string clarityText (double clarity)
{
    if (clarity < 0.0)
        return "none";
    char buffer[32] {};
    std::snprintf (buffer, sizeof (buffer), "%.3f", clarity);
    return buffer;
}

std::string summaryLine (int samples, const RenderResult& r)
{
    char cut[32] {};
    std::snprintf (cut, sizeof (cut), "%.2f", static_cast<double> (r.deepestCutDb));
    return "samples=" + std::to_string (samples) + " latency=" + std::to_string (r.latencySamples)
           + " deepest_cut_db=" + cut + " clarity_without=" + clarityText (r.clarityWithout)
           + " clarity_with=" + clarityText (r.clarityWith) + " evaluations=" + std::to_string (r.evaluations);
}

std::string helpText (const RenderParameters& parameters)
{
    return std::string (
R"(velmor-render: renders music through the Velmor engine offline, for testing and measuring.

Usage:
  velmor-render [--key KEY.wav] [--block N] [--set ID=VALUE]... MUSIC.wav OUTPUT.wav
  velmor-render --help

  MUSIC.wav        the music, the signal that is turned down: a WAV (or RF64) file of
                   1 or 2 channels at 8000 to 768000 Hz with 8, 16, 24 or 32-bit integer
                   or 32 or 64-bit float samples, in the plain or the extensible format.
  OUTPUT.wav       the result, a 32-bit float WAV with the music's sample rate, channel
                   count and length. An existing file is replaced only when the whole
                   render and the whole file were written; only a regular file is
                   replaced, never a device or a FIFO.
  --key KEY.wav    the key, the signal that needs room: 1 or 2 channels at the music's
                   sample rate. A shorter key is padded with silence, a longer one is cut
                   to the music's length. Without --key the engine has no key channels.
  --block N        the block size handed to the engine per call, 1 to 1048576 samples
                   (default 512).
  --set ID=VALUE   sets a parameter; repeatable, a later setting of the same id wins.
                   VALUE is a number in the parameter's real units (dB, %, ms, Hz,
                   octaves; a choice by its index; 0 or 1 for on/off), or any text the
                   parameter's own text entry reads: "1.5s", "5 kHz", "Late 30",
                   "Mid / Side", "on". A value outside the parameter's range is an error.
  Options also take the form --key=KEY.wav, --block=N, --set=ID=VALUE; -- ends them.

How it renders: the settings are written through the effect's real parameter tree, as a
host writes them; the engine is prepared for the music's sample rate and channel count and
the key's channel count, given the snapshot of the parameters (with the lookahead
parameter's value as its lookahead) and reset; then for every block the snapshot is filled
again and handed to the engine before the block is processed, as the plug-in does. No
editor is open and no other instance runs: in a Link group with the Send role the render is
that of a sender (no cut, no lookahead), a receiver gets no Link data. The plug-in's check
that ignores a key identical to the music is not made.

Summary: one line on standard output, for example
  samples=480000 latency=480 deepest_cut_db=7.85 clarity_without=0.612 clarity_with=0.804 evaluations=1250
  samples          samples per channel rendered (the music's length).
  latency          the delay the engine applies and the plug-in reports, in samples: the
                   lookahead in samples. With nothing cut, the output is the music delayed
                   by exactly this many samples.
  deepest_cut_db   the deepest cut of any control hop, in dB (the largest deepestCutDb
                   the engine showed; 0 when nothing was cut).
  clarity_without  the key's clarity without the processing, 0 to 1: the mean of the
                   engine's clarityWithout reading over the evaluation hops (the control
                   hops on which the engine measures clarity, about one in eight) at which
                   both readings were 0 or more; "none" when there was no such hop (no
                   key, or a key too quiet to count).
  clarity_with     the same mean of the clarityWith reading: the key's clarity with the
                   processing, over the same hops.
  evaluations      the number of evaluation hops in those two means.
  The control hops are watched one by one, so the figures do not depend on --block.

Exit codes: 0 rendered; 1 bad arguments (unknown option or parameter id, a value that is
not a value of the parameter, a bad block size); 2 a bad input file (missing, not a
regular file, unreadable, not a WAV, cut short, audio that cannot be found, an unsupported
channel count, sample format or sample rate, a key at another sample rate than the music);
3 the output could not be written (a full disk, no such folder, not a regular file). Every error is one line on standard error.

Example:
  velmor-render --key vocal.wav --set depth=12 --set lookahead=10 --set release=1.5s \
      music.wav music-cut.wav

Parameters (id, name, values in real units, default):
)") + parameters.describe();
}

int run (const std::vector<std::string>& arguments)
{
    const auto parsed = parseRenderOptions (arguments);
    if (! parsed.error.empty())
        return report ({ exitBadArguments, parsed.error + " (see --help)" });
    const auto& options = parsed.options;

    RenderParameters parameters;
    if (options.showHelp)
    {
        std::cout << helpText (parameters);
        return exitRendered;
    }
    for (const auto& setting : options.settings)
        if (const auto error = parameters.set (setting.id, setting.value); ! error.empty())
            return report ({ exitBadArguments, error });

    AudioFile music;
    if (const auto failure = readWav (options.musicPath, "music", music); failure.failed())
        return report (failure);

    AudioFile key;
    const bool hasKey = ! options.keyPath.empty();
    if (hasKey)
    {
        if (auto failure = readWav (options.keyPath, "key", key); failure.failed())
            return report (failure);
        if (auto failure = alignKey (music, key, options.keyPath); failure.failed())
            return report (failure);
    }

    // VELMOR_KERNEL_BITS (128, 256 or 512) caps the width of the engine's vector kernels, so
    // that renders at each width can be compared; they give the same bits.
    if (const char* bits = std::getenv ("VELMOR_KERNEL_BITS"); bits != nullptr && *bits != 0)
        dsp::limitKernelBits (std::atoi (bits));

    const auto result = render (parameters.tree(), music, hasKey ? &key : nullptr, options.blockSize);

    if (const auto failure = writeWav (options.outputPath, music.samples, music.sampleRate); failure.failed())
        return report (failure);

    std::cout << summaryLine (music.samples.getNumSamples(), result) << std::endl;
    return exitRendered;
}
} // namespace
} // namespace velmor::render

int main (int argc, char* argv[])
{
    try
    {
        return velmor::render::run (std::vector<std::string> (argv + 1, argv + argc));
    }
    catch (const std::bad_alloc&)
    {
        return velmor::render::report ({ velmor::render::exitBadInput, "not enough memory for these files" });
    }
    catch (const std::exception& e)
    {
        return velmor::render::report ({ velmor::render::exitBadInput, e.what() });
    }
}
