// Tests of velmor-render, the offline renderer: each runs the built program on small WAV
// files written by the test and reads back what it wrote and printed.
#include "processor/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Tests build their inputs as float WAV files from sample buffers or as raw bytes assembled chunk
// by chunk, and pass the paths to runRenderer, which starts the program and returns its exit code
// and one output stream. Successful runs are judged by the single summary line, parsed into
// key=value fields, and by the samples read back from the output file. Failing runs are judged by
// the exit code, the error text and an earlier output that must survive. The codes are 1 for the
// command line, 2 for an input file and 3 for the output.
struct Run
{
    // Stays -1 when the program cannot be started, which matches none of the codes the tests
    // expect (0 to 3).
    int exitCode = -1;
    std::string output; // the stream asked for: standard output or standard error
};

// Picks the stream to capture: the summary and the help text come on standard output, the error
// line on standard error. A run captures one of them, so a test that reads an error text has to
// ask for err.
enum class Stream
{
    out,
    err
};

/** Runs velmor-render with the arguments and collects one of its two output streams. */
Run runRenderer (const std::vector<std::string>& arguments, Stream stream = Stream::out)
{
    juce::StringArray command { VELMOR_RENDER_PROGRAM };
    // One of the settings under test holds bytes outside ASCII, so the text has to be taken as
    // UTF-8; the plain juce::String constructor expects ASCII.
    for (const auto& a : arguments)
        command.add (juce::String::fromUTF8 (a.c_str()));

    juce::ChildProcess process;
    Run run;
    if (! process.start (command, stream == Stream::out ? juce::ChildProcess::wantStdOut
                                                        : juce::ChildProcess::wantStdErr))
        return run;
    // Reading comes first and lasts until the program closes the stream. Waiting for the exit
    // first could block both sides once a long text fills the pipe. The 60 second limit below
    // therefore starts only after the output has ended.
    run.output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

/** The summary's key=value fields; empty unless the text is exactly one line. */
std::map<std::string, std::string> summaryFields (const std::string& text)
{
    std::map<std::string, std::string> fields;
    // The first newline must also be the last character. A second line, a missing newline or no
    // text at all gives an empty map, which the callers test before they look up a field.
    if (text.empty() || text.back() != '\n' || text.find ('\n') != text.size() - 1)
        return fields;
    juce::StringArray tokens;
    // Splitting at spaces leaves tokens such as latency=480, which the loop cuts at the first
    // equals sign into latency and 480. A token without that sign is stored under its whole text
    // with an empty value.
    tokens.addTokens (juce::String (text).trim(), " ", "");
    for (const auto& token : tokens)
        fields[token.upToFirstOccurrenceOf ("=", false, false).toStdString()] =
            token.fromFirstOccurrenceOf ("=", false, false).toStdString();
    return fields;
}

// A file that has been read back. The zero defaults remain when no reader could be made, so checks
// of rate and length fail instead of passing on leftovers.
struct WavFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
};

// Returns void because the ASSERT macros need it: on failure they return from the function they
// stand in. They end this helper, not the test that called it.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    // createOutputStream appends to an existing file, so an old one has to go first or its bytes
    // would stay in front of the new header.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    // At 32 bits the WAV writer stores floats, so the samples reach the file unrounded and the
    // comparisons can be as tight as float precision.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once its creation has succeeded. Releasing before the null check
    // would leak the stream on failure; not releasing at all would delete it twice.
    stream.release();
    // The writer puts the final sizes into the header when it is destroyed on return, so the file
    // is complete only after this function has ended.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

WavFile readWav (const juce::File& file)
{
    WavFile result;
    juce::WavAudioFormat wav;
    // The stream is handed over for good: the reader owns it on success, and the true flag has the
    // format delete it when it cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
    return result;
}

/** Broadband noise at about -16 dBFS RMS, a different stream per channel. */
juce::AudioBuffer<float> noise (int channels, int length, unsigned seed)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // One generator runs on from channel to channel, which makes the channels differ, and a fixed
    // seed makes a run repeatable. Uniform values within 0.27 have an RMS of 0.27 / sqrt (3),
    // about 0.156 or -16.1 dBFS.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.27f, 0.27f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, uniform (random));
    return buffer;
}

/** A key that the noise masks: a 1 kHz tone with a little noise, switching on and off
    every quarter second like a voice's phrases. */
juce::AudioBuffer<float> maskedKey (int channels, int length, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.01f, 0.01f);
    const int phrase = static_cast<int> (sampleRate / 4.0);
    for (int i = 0; i < length; ++i)
    {
        // Counts quarter seconds in groups of four: the first three sound and the fourth is
        // silent. At 48 kHz a phrase is 12000 samples, so samples 0 to 35999 are on, 36000 to
        // 47999 are off, and the pattern starts again.
        const bool on = (i / phrase) % 4 != 3;
        const float tone = on ? 0.1f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / sampleRate)) : 0.0f;
        // The noise is also switched off in a pause, so a pause is exact digital silence. One
        // value is made per frame and copied to each channel, so a stereo key has equal sides.
        const float x = tone + (on ? uniform (random) : 0.0f);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, x);
    }
    return buffer;
}

juce::AudioBuffer<float> resized (const juce::AudioBuffer<float>& source, int length)
{
    juce::AudioBuffer<float> buffer (source.getNumChannels(), length);
    // A new buffer's samples are not initialised, so this supplies the silence behind a shorter
    // source. A longer source is cut by the min in the copy below.
    buffer.clear();
    for (int c = 0; c < source.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, source, c, 0, std::min (length, source.getNumSamples()));
    return buffer;
}

/** The largest difference between the output and the input delayed by latency samples
    (silence before the delayed input arrives). */
float delayError (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency)
{
    // The output is indexed by the input's channels and length, so it must have at least as many
    // of both; callers that cannot be sure check its size first.
    float worst = 0.0f;
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float expected = i >= latency ? input.getSample (c, i - latency) : 0.0f;
            const float difference = std::abs (output.getSample (c, i) - expected);
            // std::max would drop a NaN, since comparing with it is false, and a broken output
            // would pass. Infinity instead stays the maximum for the rest of the loop and fails
            // any tolerance.
            worst = std::isnan (difference) ? INFINITY : std::max (worst, difference);
        }
    return worst;
}

// Compares the bits and not the values, so even 0.0 against -0.0 counts as a difference. Sizes are
// compared first because the memory comparison reads the length of a from both buffers.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}

// Reads one summary field as a number. A missing field gives NaN, which fails each ordered
// comparison a test makes with it. A field holding a word such as "none" makes stod throw, so this
// suits runs with a key, where clarity is a number.
double number (const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto found = fields.find (key);
    return found == fields.end() ? NAN : std::stod (found->second);
}


/** Little-endian fields and chunks for WAV files made byte by byte. */
std::string le (std::uint64_t value, int bytes)
{
    // The lowest byte goes first: le (0x1234, 2) gives 0x34, 0x12. Bits above the requested bytes
    // are dropped without notice, so the caller picks a width that holds the value.
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
    return out;
}

// Builds one chunk: a name of exactly four characters, a 32-bit size, the body, and a zero byte
// after an odd body, because chunks start at even offsets. The size is that of the body unless
// announced is 0 or more; then the header claims that size while body and padding stay as they
// are, which is how the tests make headers that lie.
std::string chunk (const char* id, const std::string& body, std::int64_t announced = -1)
{
    const auto size = announced >= 0 ? static_cast<std::uint64_t> (announced) : body.size();
    return std::string (id, 4) + le (size, 4) + body + (body.size() % 2 != 0 ? std::string (1, '\0') : std::string());
}

std::string formatBody (int tag, int channels, int rate, int bits)
{
    // Bytes per frame, rounded down: 2 channels of 16 bits give 4, hence 192000 bytes per second
    // at 48 kHz. Widths that do not fill whole bytes lose the remainder, so mono 12-bit gives 1
    // and mono 4-bit gives 0.
    const int frameBytes = channels * bits / 8;
    return le (static_cast<std::uint64_t> (tag), 2) + le (static_cast<std::uint64_t> (channels), 2)
           + le (static_cast<std::uint64_t> (rate), 4) + le (static_cast<std::uint64_t> (rate * frameBytes), 4)
           + le (static_cast<std::uint64_t> (frameBytes), 2) + le (static_cast<std::uint64_t> (bits), 2);
}

/** The format chunk's body; the extensible form (tag 0xFFFE) names the coding by its
    sub-format, integer PCM or IEEE float. */
std::string formatBody (int tag, int channels, int rate, int bits, bool floatingPoint)
{
    // With an ordinary tag the tag alone names the coding and floatingPoint has no effect, so the
    // caller must pass a tag that agrees with it.
    if (tag != 0xfffe)
        return formatBody (tag, channels, rate, bits);
    // The explicit length is needed because the text holds zero bytes; without it the string would
    // end at the first one and be empty.
    const std::string guidTail ("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    // The extension is 22 bytes: 2 for the valid bits, 4 for the speaker mask and 16 for the
    // sub-format, whose first 4 bytes carry the coding. With the 16 bytes of the plain form and
    // the 2 of the size field the body comes to 40.
    return formatBody (tag, channels, rate, bits) + le (22, 2) + le (static_cast<std::uint64_t> (bits), 2)
           + le (channels == 1 ? 4u : 3u, 4) + le (floatingPoint ? 3u : 1u, 4) + guidTail;
}

std::string riffFile (const std::string& chunks)
{
    // The RIFF size counts what follows it, which is the four letters of WAVE and the chunks, but
    // not the eight bytes of the name and the size itself.
    return "RIFF" + le (4 + chunks.size(), 4) + "WAVE" + chunks;
}

std::string rf64File (const std::string& chunks, std::uint64_t dataBytes)
{
    // The ds64 body is 8 + 8 + 8 + 4 = 28 bytes, 36 with its chunk header, hence the 36 in the
    // total. The true sizes live here, while the 32-bit field at the front is filled with ones.
    // The data chunk in chunks needs the same filler, which the caller passes as its announced
    // size. dataBytes is not checked against the chunks, so a test can claim more than there is.
    const auto ds64 = chunk ("ds64", le (4 + 36 + chunks.size(), 8) + le (dataBytes, 8) + le (0, 8) + le (0, 4));
    return "RF64" + le (0xffffffffu, 4) + "WAVE" + ds64 + chunks;
}

/** The test signal of the sample-format files: a slow ramp, a different one per channel. */
double rampSample (int channel, int frame)
{
    // Channel 0 runs from -0.5 to 0.484375 and repeats every 64 frames; the other channel falls
    // from 0.25 to -0.2421875. The values are multiples of 1/128, so 16-bit and wider integers and
    // both float sizes hold them exactly, and they stay clear of full scale.
    return (channel == 0 ? 0.5 : -0.25) * static_cast<double> ((frame % 64) - 32) / 32.0;
}

/** The data bytes of frames of the ramp in one sample format. */
std::string rampData (int channels, int frames, int bits, bool floatingPoint)
{
    std::string out;
    // Frames are the outer loop because WAV data is interleaved: both channels of frame 0 come
    // before frame 1.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = rampSample (c, i);
            if (floatingPoint && bits == 64)
            {
                // The bits are copied into an integer so that le can write them in file order
                // whatever the byte order of the machine.
                std::uint64_t word = 0;
                std::memcpy (&word, &x, 8);
                out += le (word, 8);
            }
            else if (floatingPoint)
            {
                const auto f = static_cast<float> (x);
                std::uint32_t word = 0;
                std::memcpy (&word, &f, 4);
                out += le (word, 4);
            }
            else if (bits == 8)
            {
                // 8-bit WAV samples are unsigned with silence at 128: -0.5 becomes -63.5, rounds
                // to -64 and is stored as 64.
                out += static_cast<char> (static_cast<int> (std::lround (x * 127.0)) + 128);
            }
            else
            {
                // Wider integers are signed. At 16 bits -0.5 times 32768 is -16384, and the low
                // two bytes of its two's complement, 0x00 and 0xC0, are written. The width must be
                // a multiple of 8.
                const auto full = static_cast<std::int64_t> (std::llround (x * std::ldexp (1.0, bits - 1)));
                out += le (static_cast<std::uint64_t> (full), bits / 8);
            }
        }
    return out;
}

// Gives each test an empty folder: wav, raw and fifo create inputs there and return full paths for
// the command line, path names a file without creating it, and output reads a result back. Because
// the folder starts empty, a test can also count what a run leaves behind.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name of its own: ctest runs the tests as parallel processes.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmor-render-test-" + juce::Uuid().toString());
        ASSERT_FALSE (folder.exists());
        ASSERT_TRUE (folder.createDirectory());
    }

    // Runs after a failed assertion too, so results and leftovers of a failing test do not pile up
    // in the temporary folder.
    void TearDown() override { folder.deleteRecursively(); }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    /** Writes a WAV file into the test's folder and returns its path. */
    std::string wav (const char* name, const juce::AudioBuffer<float>& samples, double sampleRate)
    {
        writeWav (folder.getChildFile (name), samples, sampleRate);
        return path (name);
    }

    WavFile output (const char* name = "out.wav") const { return readWav (folder.getChildFile (name)); }

    /** Writes raw bytes into the test's folder and returns the path. */
    std::string raw (const char* name, const std::string& bytes)
    {
        // The function returns a value, so it cannot use ASSERT. An EXPECT records the failure and
        // the test goes on with a path that may not hold the bytes.
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size()));
        return path (name);
    }

    /** Makes a FIFO in the test's folder and returns the path. */
    std::string fifo (const char* name)
    {
        const auto p = path (name);
        EXPECT_EQ (::mkfifo (p.c_str(), 0600), 0);
        return p;
    }

    juce::File folder;
};

//==============================================================================
struct IdentityCase
{
    double sampleRate;
    int channels;
    // Passed on as text, so the cases also cover a bare number, which means milliseconds, and
    // values written with a unit.
    const char* lookahead;
    int block;
    // The expected delay in samples, lookahead times rate: 0.03 s at 96 kHz is 2880, and 3 ms at
    // 44.1 kHz is 132.3, reported as 132.
    int latency;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdentityCase. Without it a failing case would be shown as raw bytes.
void PrintTo (const IdentityCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.channels << " channels, lookahead " << c.lookahead << ", block " << c.block;
}

class RenderToolIdentity : public RenderTool, public ::testing::WithParamInterface<IdentityCase>
{
};

// Without a key nothing may be cut, so the only permitted change is the delay. The output keeps
// the length of the input, which means it starts with latency samples of silence and the last
// latency samples of the music are not in it.
TEST_P (RenderToolIdentity, withoutAKeyTheOutputIsTheMusicDelayedByTheReportedLatency)
{
    const auto c = GetParam();
    const int length = static_cast<int> (c.sampleRate / 2);
    const auto music = noise (c.channels, length, 1);
    // The argument list is evaluated before the program starts, so the music file exists by then.
    const auto run = runRenderer ({ "--block", std::to_string (c.block), "--set", std::string ("lookahead=") + c.lookahead,
                                    wav ("music.wav", music, c.sampleRate), path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto fields = summaryFields (run.output);
    // Has to come before the lookups, because at throws when a field is missing.
    ASSERT_FALSE (fields.empty()) << "not one summary line: " << run.output;
    EXPECT_EQ (fields.at ("samples"), std::to_string (length));
    EXPECT_EQ (fields.at ("latency"), std::to_string (c.latency));
    // Compared as text, which also pins the two decimals of the format.
    EXPECT_EQ (fields.at ("deepest_cut_db"), "0.00");
    EXPECT_EQ (fields.at ("clarity_without"), "none");
    EXPECT_EQ (fields.at ("clarity_with"), "none");
    EXPECT_EQ (fields.at ("evaluations"), "0");

    const auto out = output();
    EXPECT_EQ (out.sampleRate, c.sampleRate);
    EXPECT_EQ (out.bitsPerSample, 32u);
    EXPECT_TRUE (out.floatingPoint);
    ASSERT_EQ (out.samples.getNumChannels(), c.channels);
    ASSERT_EQ (out.samples.getNumSamples(), length);
    EXPECT_LE (delayError (music, out.samples, c.latency), 1e-6f);
}

// The block sizes lie on both sides of the latency: 4096 exceeds 2880, and 37 is far below 240. 1
// is the smallest size the program accepts. Half a second at 8 kHz is 4000 samples, 108 blocks of
// 37 and a last one of 4, so a partial block is covered as well.
INSTANTIATE_TEST_SUITE_P (RatesChannelsBlocks, RenderToolIdentity,
    ::testing::Values (IdentityCase { 48000.0, 2, "10", 512, 480 },
                       IdentityCase { 44100.0, 1, "3 ms", 100, 132 },
                       IdentityCase { 96000.0, 2, "0.03s", 4096, 2880 },
                       IdentityCase { 48000.0, 1, "0", 1, 0 },
                       IdentityCase { 8000.0, 2, "30", 37, 240 }),
    [] (const auto& nameInfo)
    {
        // Test names may hold only letters, digits and underscores, so the rate is cast to drop
        // its decimal point. The lookahead is left out: two cases that differ in nothing else
        // would get the same name, which GoogleTest rejects.
        return std::to_string (static_cast<int> (nameInfo.param.sampleRate)) + "Hz_" + std::to_string (nameInfo.param.channels)
               + "ch_block" + std::to_string (nameInfo.param.block);
    });

//==============================================================================
TEST_F (RenderTool, aMaskedKeyGetsACutNoDeeperThanMaxCutAndAClearerKey)
{
    constexpr double rate = 48000.0;
    const int length = 96000;
    const auto musicPath = wav ("music.wav", noise (2, length, 2), rate);
    const auto keyPath = wav ("key.wav", maskedKey (1, length, rate), rate);

    // Two limits on the same files show that the cut follows the setting and does not merely
    // happen to stay below 9 dB.
    for (const char* depth : { "9", "3" })
    {
        SCOPED_TRACE (depth);
        const auto run = runRenderer ({ "--key", keyPath, "--set", std::string ("depth=") + depth, musicPath, path ("out.wav") });
        ASSERT_EQ (run.exitCode, 0);
        const auto fields = summaryFields (run.output);
        ASSERT_FALSE (fields.empty()) << run.output;

        const double cut = number (fields, "deepest_cut_db");
        // Guards the upper bound below, which a run that cut nothing would also meet. The 0.01
        // there leaves room for the rounding to two decimals in the summary.
        EXPECT_GT (cut, 0.5);
        EXPECT_LE (cut, std::stod (depth) + 0.01);
        EXPECT_GT (number (fields, "evaluations"), 0.0);
        const double without = number (fields, "clarity_without");
        const double with = number (fields, "clarity_with");
        // Together with the last check these keep both clarity values between 0 and 1: without is
        // at least 0, with is at most 1, and without is the smaller.
        EXPECT_GE (without, 0.0);
        EXPECT_LE (with, 1.0);
        EXPECT_GT (with, without);
    }
}

TEST_F (RenderTool, theResultDoesNotDependOnTheBlockSize)
{
    constexpr double rate = 48000.0;
    const int length = 48000;
    const auto musicPath = wav ("music.wav", noise (2, length, 3), rate);
    const auto keyPath = wav ("key.wav", maskedKey (2, length, rate), rate);

    // 5 ms at 48 kHz is 240 samples, longer than a block of 64 and shorter than one of 1000, so
    // the delay spans several blocks in one run and lies inside a single block in the other.
    const auto a = runRenderer ({ "--key", keyPath, "--block", "64", "--set", "lookahead=5", musicPath, path ("a.wav") });
    const auto b = runRenderer ({ "--key", keyPath, "--block", "1000", "--set", "lookahead=5", musicPath, path ("b.wav") });
    ASSERT_EQ (a.exitCode, 0);
    ASSERT_EQ (b.exitCode, 0);
    // The whole summary line must agree, including the clarity values and the number of
    // evaluations, and the samples must agree bit for bit. State that depended on where blocks end
    // would show here.
    EXPECT_EQ (a.output, b.output);
    EXPECT_TRUE (identical (output ("a.wav").samples, output ("b.wav").samples));
}

TEST_F (RenderTool, settingsThatCutNothingPassTheMusicThroughWithTheirLatency)
{
    // Max Cut 0, bypass, and a Link sender (no cut, no lookahead) all leave the delayed music.
    constexpr double rate = 48000.0;
    const int length = 48000;
    const auto music = noise (2, length, 4);
    const auto musicPath = wav ("music.wav", music, rate);
    const auto keyPath = wav ("key.wav", maskedKey (1, length, rate), rate);

    struct Case
    {
        std::vector<std::string> settings;
        int latency;
    };
    // A key that would cause a cut is present in each case, so it is the settings that prevent it.
    // Max Cut 0 and bypass keep their delay (5 ms is 240 samples, 2.5 ms is 120), while the Link
    // sender reports 0 although a lookahead of 10 is set.
    const Case cases[] = {
        { { "depth=0", "lookahead=5" }, 240 },
        { { "bypass=on", "lookahead=2.5" }, 120 },
        { { "link=A", "linkrole=Send", "lookahead=10" }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.front());
        std::vector<std::string> arguments { "--key", keyPath };
        // The program takes one setting per --set, so each text gets its own option in front.
        for (const auto& s : c.settings)
            arguments.insert (arguments.end(), { "--set", s });
        arguments.insert (arguments.end(), { musicPath, path ("out.wav") });

        const auto run = runRenderer (arguments);
        ASSERT_EQ (run.exitCode, 0);
        const auto fields = summaryFields (run.output);
        ASSERT_FALSE (fields.empty()) << run.output;
        EXPECT_EQ (fields.at ("latency"), std::to_string (c.latency));
        EXPECT_LE (delayError (music, output().samples, c.latency), 1e-6f);
    }
}

TEST_F (RenderTool, aKeyOfAnotherLengthIsPaddedWithSilenceOrCut)
{
    constexpr double rate = 48000.0;
    const int length = 48000;
    const auto musicPath = wav ("music.wav", noise (1, length, 5), rate);
    // The key has 60000 samples against 48000 of music, and the short one 24000. Each is rendered
    // beside a version brought to 48000 samples by resized, and the two runs must agree, so the
    // expected result needs no numbers of its own.
    const auto key = maskedKey (2, length + 12000, rate);
    const auto shortKey = resized (key, length / 2);

    const auto padded = runRenderer ({ "--key", wav ("short.wav", shortKey, rate), musicPath, path ("a.wav") });
    const auto paddedByHand = runRenderer ({ "--key", wav ("padded.wav", resized (shortKey, length), rate), musicPath, path ("b.wav") });
    const auto cut = runRenderer ({ "--key", wav ("long.wav", key, rate), musicPath, path ("c.wav") });
    const auto cutByHand = runRenderer ({ "--key", wav ("cut.wav", resized (key, length), rate), musicPath, path ("d.wav") });
    for (const auto* run : { &padded, &paddedByHand, &cut, &cutByHand })
        ASSERT_EQ (run->exitCode, 0);

    EXPECT_EQ (padded.output, paddedByHand.output);
    EXPECT_TRUE (identical (output ("a.wav").samples, output ("b.wav").samples));
    EXPECT_EQ (cut.output, cutByHand.output);
    EXPECT_TRUE (identical (output ("c.wav").samples, output ("d.wav").samples));
    // The length follows the music, not the longer key.
    EXPECT_EQ (output ("c.wav").samples.getNumSamples(), length);
}

TEST_F (RenderTool, valueTextsAreReadAsTheParametersOwnTextEntryReadsThem)
{
    const auto musicPath = wav ("music.wav", noise (2, 4800, 6), 48000.0);
    // The latency shows which value was understood: 480 samples at 48 kHz are 10 ms, whether
    // written as 10, 0.01s or 1e1.
    const std::pair<const char*, int> lookaheads[] = {
        { "10", 480 }, { "10 ms", 480 }, { "0.01s", 480 }, { "2.5", 120 }, { "+30", 1440 }, { "1e1", 480 },
    };
    for (const auto& [text, latency] : lookaheads)
    {
        const auto run = runRenderer ({ "--set", std::string ("lookahead=") + text, musicPath, path ("out.wav") });
        ASSERT_EQ (run.exitCode, 0) << text;
        EXPECT_EQ (summaryFields (run.output).at ("latency"), std::to_string (latency)) << text;
    }

    // A later setting of the same id wins.
    const auto twice = runRenderer ({ "--set", "lookahead=30", "--set=lookahead=1", musicPath, path ("out.wav") });
    EXPECT_EQ (summaryFields (twice.output).at ("latency"), "48");

    // These show only that the texts are accepted, through exit code 0; the resulting values are
    // not compared. The threshold text is split into two literals because a hex escape takes in
    // all hex digits that follow, and would swallow the 12.
    for (const char* setting : { "release=1.5s", "focushi=5 kHz", "focuslo=1.2k", "bias=Late 30", "bias=even",
                                 "stereo=Mid / Side", "stereo=left / right", "stereo=1", "bypass=on", "autotime=Off",
                                 "threshold=\xe2\x88\x92" "12 dB", "output=+3", "listen=Change", "link=D" })
        EXPECT_EQ (runRenderer ({ "--set", setting, musicPath, path ("out.wav") }).exitCode, 0) << setting;
}

//==============================================================================
TEST_F (RenderTool, badArgumentsAndFilesEndWithOneErrorLineAndKeepTheOutput)
{
    const auto musicPath = wav ("music.wav", noise (2, 4800, 8), 48000.0);
    const auto keyPath = wav ("key.wav", noise (1, 4800, 9), 48000.0);
    const auto otherRateKey = wav ("key44.wav", noise (1, 4410, 9), 44100.0);
    const auto threeChannels = wav ("three.wav", noise (3, 4800, 10), 48000.0);
    const auto lowRate = wav ("low.wav", noise (1, 400, 10), 4000.0);
    const auto text = path ("text.wav");
    // The name ends in .wav on purpose, so the refusal has to come from the content.
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    const auto cutShort = path ("cut.wav");
    {
        const auto whole = folder.getChildFile ("music.wav");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        // The header still announces all 38400 data bytes (4800 frames of 2 floats), but the last
        // 1000 are gone.
        ASSERT_TRUE (folder.getChildFile ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize() - 1000));
    }
    const auto missing = path ("missing.wav");
    const auto out = path ("out.wav");
    const juce::String kept ("an earlier result");

    // One failing command line, the exit code it must give and a text the error must contain,
    // which ties the failure to the intended cause.
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* mentions;
    };
    // The cases run from wrong arguments through unusable inputs to unusable outputs. lookahead=1s
    // must be out of range, which shows that the unit is converted before the limit is applied;
    // read as a plain 1 it would pass.
    const Case cases[] = {
        { {}, 1, "missing" },
        { { musicPath }, 1, "output" },
        { { musicPath, out, "extra" }, 1, "extra" },
        { { "--bogus", musicPath, out }, 1, "--bogus" },
        { { "--block", "0", musicPath, out }, 1, "--block" },
        { { "--block", "12abc", musicPath, out }, 1, "--block" },
        { { musicPath, out, "--block" }, 1, "--block" },
        { { "--key", keyPath, "--key", keyPath, musicPath, out }, 1, "--key" },
        { { "--set", "nosuch=1", musicPath, out }, 1, "nosuch" },
        { { "--set", "depth", musicPath, out }, 1, "ID=VALUE" },
        { { "--set", "depth=", musicPath, out }, 1, "no value" },
        { { "--set", "depth=abc", musicPath, out }, 1, "depth" },
        { { "--set", "depth=100", musicPath, out }, 1, "out of range" },
        { { "--set", "depth=nan", musicPath, out }, 1, "depth" },
        { { "--set", "lookahead=1s", musicPath, out }, 1, "out of range" },
        { { "--set", "stereo=Sideways", musicPath, out }, 1, "Mid / Side" },
        { { "--set", "stereo=1.5", musicPath, out }, 1, "whole number" },
        { { "--set", "stereo=3", musicPath, out }, 1, "out of range" },
        { { "--set", "bypass=maybe", musicPath, out }, 1, "on/off" },
        { { missing, out }, 2, "no such file" },
        { { text, out }, 2, "not a WAV" },
        { { cutShort, out }, 2, "cut short" },
        { { threeChannels, out }, 2, "3 channels" },
        { { lowRate, out }, 2, "4000 Hz" },
        { { "--key", missing, musicPath, out }, 2, "key file" },
        { { "--key", threeChannels, musicPath, out }, 2, "3 channels" },
        { { "--key", otherRateKey, musicPath, out }, 2, "44100 Hz" },
        { { musicPath, folder.getFullPathName().toStdString() }, 3, "folder" },
        { { musicPath, path ("nowhere/out.wav") }, 3, "folder" },
    };

    for (const auto& c : cases)
    {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += a + " ";
        SCOPED_TRACE (shown);

        // Written anew for each case, so a case that damages the file cannot make the next ones
        // fail.
        ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText (kept));
        const auto run = runRenderer (c.arguments, Stream::err);
        EXPECT_EQ (run.exitCode, c.exitCode);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ (run.output.rfind ("velmor-render: error: ", 0), 0u) << run.output;
        // The first newline must be the last character. For empty output both sides become npos
        // and agree, so a silent run is caught by the prefix check above and not by this one.
        EXPECT_EQ (run.output.find ('\n'), run.output.size() - 1) << "not one line: " << run.output;
        EXPECT_NE (run.output.find (c.mentions), std::string::npos) << run.output;
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), kept);
        // A missing output folder must be reported, not created.
        EXPECT_FALSE (folder.getChildFile ("nowhere").exists());
    }
}

TEST_F (RenderTool, everyConvertedSampleFormatRendersWhatTheFileHolds)
{
    struct Format
    {
        int tag;
        int bits;
        bool floatingPoint;
        double tolerance;
    };
    // 8-bit samples are rounded on a scale of 127, so they may be off by one such step. The ramp
    // fits the other formats exactly; their tolerances cover the conversion, and the floats are
    // left with the 1e-7 added at the comparison.
    const Format formats[] = {
        { 1, 8, false, 1.0 / 127.0 }, { 1, 16, false, 1e-4 },  { 1, 24, false, 1e-6 },
        { 1, 32, false, 1e-6 },       { 3, 32, true, 0.0 },    { 3, 64, true, 0.0 },
        // The same codings in the extensible form.
        { 0xfffe, 16, false, 1e-4 },  { 0xfffe, 24, false, 1e-6 }, { 0xfffe, 32, true, 0.0 },
        { 0xfffe, 64, true, 0.0 },
    };
    const int frames = 4000;

    for (const auto& f : formats)
    {
        SCOPED_TRACE (std::to_string (f.bits) + (f.floatingPoint ? "-bit float" : "-bit integer")
                      + (f.tag == 0xfffe ? ", extensible" : ""));
        for (const bool rf64 : { false, true })
        {
            // Each format is tried in both containers. In RF64 the data chunk's own size is all
            // ones and the real one, 16000 bytes for 16-bit, stands in the ds64 chunk, so a reader
            // that trusted the 32-bit field would fail here.
            const auto data = rampData (2, frames, f.bits, f.floatingPoint);
            const auto chunks = chunk ("fmt ", formatBody (f.tag, 2, 48000, f.bits, f.floatingPoint)) + chunk ("data", data, rf64 ? std::int64_t { 0xffffffff } : std::int64_t { -1 });
            const auto in = raw ("format.wav", rf64 ? rf64File (chunks, data.size()) : riffFile (chunks));

            const auto run = runRenderer ({ in, path ("out.wav") });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            // Indexing gives an empty text for a missing field, where at would throw, so a bad
            // summary shows up as a plain mismatch.
            EXPECT_EQ (summaryFields (run.output)["samples"], std::to_string (frames));
            const auto result = output();
            ASSERT_EQ (result.samples.getNumSamples(), frames);
            // Output and ramp are compared at the same frame, without a shift, because no
            // lookahead is set and its default is 0.
            double worst = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    worst = std::max (worst, std::abs (result.samples.getSample (c, i) - rampSample (c, i)));
            EXPECT_LE (worst, f.tolerance + 1e-7) << (rf64 ? "RF64" : "RIFF");
        }
    }
}

TEST_F (RenderTool, wavFilesWhoseAudioIsNotThereOrNotConvertedAreRefusedBeforeAnythingIsAllocated)
{
    const auto fmt16 = chunk ("fmt ", formatBody (1, 1, 48000, 16));
    const auto data = chunk ("data", rampData (1, 100, 16, false));

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* mentions;
    };
    // Each entry breaks one rule of the format. The RF64 file claims 1600000000 bytes, 800 million
    // 16-bit frames, but holds 400 bytes. The bext size is 16 short of 2^32, so a position kept in
    // 32 bits would wrap around. In the last entry the RIFF size is 28, which covers WAVE and the
    // 24-byte format chunk, so the data after it lies outside the file's declared end and counts
    // as absent.
    const Case cases[] = {
        { "4-bit integer", riffFile (chunk ("fmt ", formatBody (1, 1, 48000, 4)) + chunk ("data", std::string (100, '\x11'))), "4-bit" },
        { "12-bit integer", riffFile (chunk ("fmt ", formatBody (1, 1, 48000, 12)) + chunk ("data", std::string (300, '\x11'))), "12-bit" },
        { "20-bit integer", riffFile (chunk ("fmt ", formatBody (1, 2, 48000, 20)) + chunk ("data", std::string (500, '\x11'))), "20-bit" },
        { "16-bit float", riffFile (chunk ("fmt ", formatBody (3, 1, 48000, 16)) + chunk ("data", std::string (200, '\x11'))), "16-bit float" },
        { "extensible 64-bit integer",
          riffFile (chunk ("fmt ", formatBody (0xfffe, 1, 48000, 64, false)) + chunk ("data", std::string (800, '\x11'))), "64-bit integer" },
        { "extensible 16-bit float",
          riffFile (chunk ("fmt ", formatBody (0xfffe, 1, 48000, 16, true)) + chunk ("data", std::string (200, '\x11'))), "16-bit float" },
        { "RF64 announcing 800 M frames",
          rf64File (fmt16 + chunk ("data", std::string (400, '\0'), 0xffffffff), 1600000000ull), "cut short" },
        { "RIFF data cut short", riffFile (fmt16 + chunk ("data", std::string (400, '\0'), 4000000)), "cut short" },
        { "RF64 without its size chunk", "RF64" + le (0xffffffffu, 4) + "WAVE" + fmt16 + data, "RF64" },
        { "a header chunk past the end", riffFile (fmt16 + chunk ("bext", "x", 0xfffffff0) + data), "cut short" },
        { "no data chunk", riffFile (fmt16 + chunk ("junk", "abcd")), "no data" },
        { "data before the format", riffFile (data + fmt16), "before the format" },
        { "format size 0xFFFFFFFF", riffFile (chunk ("fmt ", formatBody (1, 1, 48000, 16), 0xffffffff) + data), "cut short" },
        { "no format chunk", riffFile (data), "format chunk" },
        { "two data chunks", riffFile (fmt16 + data + data), "more than one" },
        { "data behind the RIFF size", "RIFF" + le (4 + fmt16.size(), 4) + "WAVE" + fmt16 + data, "no data" },
    };

    const juce::String kept ("an earlier result");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText (kept));
        const auto run = runRenderer ({ raw ("hostile.wav", c.bytes), path ("out.wav") }, Stream::err);
        // All of these are faults of the input file, hence the one code, and the earlier output
        // must be untouched in each case.
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_NE (run.output.find (c.mentions), std::string::npos) << run.output;
        EXPECT_EQ (run.output.find ('\n'), run.output.size() - 1) << run.output;
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), kept);
    }
}

TEST_F (RenderTool, onlyRegularFilesAreReadAndReplaced)
{
    const auto music = wav ("music.wav", noise (2, 4800, 8), 48000.0);
    const auto pipe = fifo ("pipe.wav");

    // A FIFO as input would block the reader; as output it would be replaced by a file.
    for (const auto& [arguments, exitCode, mentions] :
         { std::tuple<std::vector<std::string>, int, const char*> { { pipe, path ("out.wav") }, 2, "not a regular file" },
           std::tuple<std::vector<std::string>, int, const char*> { { "--key", pipe, music, path ("out.wav") }, 2, "not a regular file" },
           std::tuple<std::vector<std::string>, int, const char*> { { music, pipe }, 3, "not a regular file" } })
    {
        const auto run = runRenderer (arguments, Stream::err);
        EXPECT_EQ (run.exitCode, exitCode) << run.output;
        EXPECT_NE (run.output.find (mentions), std::string::npos) << run.output;
    }

    // The exit code alone would not show a pipe that was replaced by a file before the error, so
    // the type is read again from the file system.
    struct stat info {};
    ASSERT_EQ (::stat (pipe.c_str(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the FIFO was replaced";

    // A link to a regular file is followed for reading and replaced like the file.
    ASSERT_TRUE (folder.getChildFile ("music.wav").createSymbolicLink (folder.getChildFile ("link.wav"), false));
    EXPECT_EQ (runRenderer ({ path ("link.wav"), path ("out.wav") }).exitCode, 0);
}

TEST_F (RenderTool, aWriteThatFailsLeavesTheEarlierOutputAndNoTemporaryFile)
{
    // A file size limit makes the writes fail as a full disk does (the signal it sends is
    // ignored, so the write reports the failure).
    const auto music = wav ("music.wav", noise (2, 48000, 8), 48000.0);
    const juce::String kept ("an earlier result");
    ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText (kept));

    juce::ChildProcess process;
    // The shell sets the limit for itself and then becomes the renderer through exec, so the limit
    // and the ignored signal carry over, the exit code is the renderer's own, and the test program
    // stays unlimited. The first argument after the script is $0, here the program; the paths
    // follow as $@. Depending on the shell 64 blocks are 32 or 64 KiB, far below the 384000 bytes
    // of 48000 stereo float frames.
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"",
                                                    VELMOR_RENDER_PROGRAM, music.c_str(), path ("out.wav").c_str() },
                                juce::ChildProcess::wantStdErr));
    const auto error = process.readAllProcessOutput().toStdString();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 3u) << error;
    EXPECT_NE (error.find ("cannot be written"), std::string::npos) << error;
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), kept);

    // Counting the files finds a leftover under any name, so the test need not know how the
    // program names its temporary file.
    const auto left = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (left.size(), 2) << "only music.wav and out.wav stay";
}

TEST_F (RenderTool, helpExplainsEveryParameterAndEndsWell)
{
    const auto run = runRenderer ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    // Looks for the id at the start of an indented line and with a space behind it; otherwise link
    // would be found in the line of linkrole. Taking the ids from the parameter list makes a new
    // parameter without a help line fail here.
    for (const char* id : velmor::parameterIds)
        EXPECT_NE (run.output.find (std::string ("\n  ") + id + " "), std::string::npos) << id;
    for (const char* field : { "samples", "latency", "deepest_cut_db", "clarity_without", "clarity_with", "evaluations" })
        EXPECT_NE (run.output.find (field), std::string::npos) << field;

    // Help wins over wrong arguments.
    EXPECT_EQ (runRenderer ({ "--bogus", "-h" }).exitCode, 0);
}
} // namespace
