// The state a host stores with its project: saved, restored into a fresh instance and saved
// again it gives the same bytes; a state stored while listening to the key comes back listening
// to the output; and a table of damaged chunks (cut, wrong header, junk, hostile XML, values
// that are not numbers) handed to an instance leaves it working and exactly as it was.
#include "tests/host/HostState.h"
#include "tests/host/PluginHost.h"
#include "tests/host/SignalRunner.h"
#include "tests/host/Signals.h"
#include "tests/support/StallWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>

namespace velmor::host
{
namespace
{
/** What follows the processor's chunk: the framework wrapper's trailer. */
juce::MemoryBlock trailer (const juce::MemoryBlock& component)
{
    // The chunk begins with a four-byte magic and a four-byte length, then come the text and one
    // zero byte that the length does not count. A stored length of 100 thus puts the trailer at 8
    // + 100 + 1 = 109, and a chunk of 109 bytes or fewer has none. The layout must stay in step
    // with chunkAround, which writes it.
    const size_t end = 8 + static_cast<size_t> (storedLength (component)) + 1;
    if (end >= component.getSize())
        return {};
    return { component.begin() + end, component.getSize() - end };
}

/** A component chunk around raw text bytes, with the stored length given or the true one. */
juce::MemoryBlock chunkAround (const juce::MemoryBlock& text, const juce::MemoryBlock& tail, juce::int64 length = -1)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // A negative length selects the true size, so this parameter cannot produce a negative length
    // field; withLength in damagedChunks writes that over a finished chunk instead.
    out.writeInt (static_cast<int> (length < 0 ? static_cast<juce::int64> (text.getSize()) : length));
    out.write (text.getData(), text.getSize());
    // The zero byte that ends the text, left out of the length above; trailer() steps over it with
    // its + 1.
    out.writeByte (0);
    out.write (tail.getData(), tail.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The byte count leaves out the terminating zero, which chunkAround adds itself.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    // The block is the whole state as the hosting side hands it out; the processor's component
    // chunk sits inside it and is reached through SplitHostState.
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    // The call reports no result, so the tests judge a restore by saving again and comparing.
    plugin.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** Where two states differ, with the processor's XML of both, for a failure message. */
std::string describeDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // When one state is the beginning of the other, the count stops at the shorter size: 10 bytes
    // against 12 with the first 10 alike reports byte 10.
    size_t at = 0;
    while (at < std::min (a.getSize(), b.getSize()) && a[at] == b[at])
        ++at;
    // Cuts each XML at 3000 characters, since some failures would otherwise print a very long text
    // twice.
    const auto textOf = [] (const juce::MemoryBlock& s)
    { return processorXml (SplitHostState (s).component()).substring (0, 3000); };
    return "sizes " + std::to_string (a.getSize()) + " and " + std::to_string (b.getSize()) + ", first difference at byte "
           + std::to_string (at) + "\nbefore: " + textOf (a).toStdString() + "\nafter:  " + textOf (b).toStdString();
}

/** Gives every parameter a random value, listen excepted (it never survives a restore). */
void randomiseParameters (juce::AudioPluginInstance& plugin, juce::int64 seed)
{
    // A fixed seed gives the same values on each run, so a failure can be repeated. Listen draws
    // no number from the sequence, because it is skipped before nextFloat is called.
    juce::Random random (seed);
    auto* listen = findParameter (plugin, "listen");
    for (auto* p : plugin.getParameters())
        if (p != listen)
            p->setValue (random.nextFloat());
}

/** Processes a block of noise; true when the output is finite and free of subnormals. */
bool processesCleanly (juce::AudioPluginInstance& plugin)
{
    // Two channels of 512 frames match what makeInstance prepares, so this is exactly one full
    // block, with the same noise on the main input and the key.
    const auto input = makeNoise (2, 512, 0.25f, 5);
    return ! findFaults (processSignal (plugin, input, input, 512)).any();
}

// Makes the instances for the tests below and keeps none itself: each test owns what it gets and
// must check it for null before use.
class HostStateChunks : public ::testing::Test
{
protected:
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> makeInstance()
    {
        auto plugin = PluginHost::get().create (48000.0, 512);
        if (plugin != nullptr)
        {
            // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value
            // and so cannot stand in a function that returns a pointer. A failed preparation marks
            // the test as failed but still hands the instance back.
            EXPECT_TRUE (prepare (*plugin, makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()),
                                  48000.0, 512));
        }
        return plugin;
    }

    /** An instance with every parameter but listen at a random value, taken in by one block. */
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> makeRandomisedInstance (juce::int64 seed)
    {
        auto plugin = makeInstance();
        if (plugin != nullptr)
        {
            randomiseParameters (*plugin, seed);
            EXPECT_TRUE (processesCleanly (*plugin));
        }
        return plugin;
    }
};

// The fresh instance starts at its defaults while the original holds random values, so matching
// bytes can only come from a restore that carried the values over.
TEST_F (HostStateChunks, a_saved_state_restored_into_a_fresh_instance_saves_back_to_identical_bytes)
{
    auto original = makeRandomisedInstance (11);
    ASSERT_NE (original, nullptr);
    const auto saved = saveState (*original);
    // Two empty states would also compare equal, so the saved one must hold something.
    ASSERT_GT (saved.getSize(), 0u);

    auto restored = makeInstance();
    ASSERT_NE (restored, nullptr);
    restoreState (*restored, saved);
    // Saved before the restored instance has processed a block, so the restored values must
    // already show in the state without any audio running.
    const auto savedAgain = saveState (*restored);

    EXPECT_TRUE (saved == savedAgain) << describeDifference (saved, savedAgain);
    for (auto* p : original->getParameters())
    {
        // Both instances come from the same plug-in class, so the index pairs each parameter with
        // its counterpart. The texts check what a host would display, beside the stored bytes.
        auto* q = restored->getParameters()[p->getParameterIndex()];
        EXPECT_EQ (q->getCurrentValueAsText(), p->getCurrentValueAsText()) << "parameter " << p->getName (64);
    }
    EXPECT_TRUE (processesCleanly (*restored));
}

TEST_F (HostStateChunks, a_state_saved_while_listening_to_the_key_comes_back_listening_to_the_output)
{
    auto original = makeInstance();
    ASSERT_NE (original, nullptr);
    setParameterText (*original, "listen", "Key");
    // Without this check a text that was not accepted would leave listen where it was, and the
    // test would prove nothing.
    ASSERT_EQ (parameter (*original, "listen").getCurrentValueAsText(), "Key");

    auto restored = makeInstance();
    ASSERT_NE (restored, nullptr);
    // The target is set to a third value, so that "Output" at the end can be neither the stored
    // "Key" nor what the instance had before the restore.
    setParameterText (*restored, "listen", "Change");
    restoreState (*restored, saveState (*original));
    EXPECT_EQ (parameter (*restored, "listen").getCurrentValueAsText(), "Output");
}

// One row of the table: the name goes into the stall watch's text and the failure messages, and
// make returns a new block, leaving the good component as it is for the next row.
struct DamagedChunk
{
    const char* name;
    /** Makes the damaged component chunk from the instance's own. */
    std::function<juce::MemoryBlock (const juce::MemoryBlock&)> make;
};

/** The instance's own XML text with every match of `pattern` (a regular expression) replaced. */
juce::MemoryBlock editedText (const juce::MemoryBlock& component, const char* pattern, const char* replacement)
{
    const auto text = processorXml (component).toStdString();
    // The pattern has to match the session's XML as it is really written: regex_replace returns a
    // text without a match unchanged, and the chunk would then carry no damage.
    const auto edited = std::regex_replace (text, std::regex (pattern), replacement);
    return chunkAround (juce::MemoryBlock (edited.data(), edited.size()), trailer (component)); // bytes as they are
}

/** The value of every stored parameter (the parameter tree's PARAM elements), as group 1 up to
    the value's opening quote. */
constexpr const char* parameterValue = "(<PARAM id=\"[^\"]*\" value=\")[^\"]*\"";

// Builds the table from small helpers. The rows capture the helpers by value, since their
// functions run only after this one has returned and its locals are gone.
std::vector<DamagedChunk> damagedChunks()
{
    auto withByte = [] (juce::MemoryBlock block, size_t at, char value)
    {
        // A block too short to hold the position is returned as it came.
        if (at < block.getSize())
            block[at] = value;
        return block;
    };
    auto withLength = [] (const juce::MemoryBlock& component, juce::int64 length)
    {
        auto block = component;
        if (block.getSize() >= 8)
        {
            // The field is little-endian on every platform, and a negative length keeps its two's
            // complement bits: -8 is stored as f8 ff ff ff. Only the header changes, so it no
            // longer agrees with the text behind it.
            const auto v = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length));
            std::memcpy (block.begin() + 4, &v, 4);
        }
        return block;
    };
    auto randomBytes = [] (int n, juce::int64 seed)
    {
        juce::MemoryBlock block (static_cast<size_t> (n));
        juce::Random random (seed);
        for (int i = 0; i < n; ++i)
            block[static_cast<size_t> (i)] = static_cast<char> (random.nextInt (256));
        return block;
    };
    // Keeps the true length and the instance's own trailer, so the text is the only thing wrong
    // and the header gives no reason to turn the chunk away.
    auto textChunk = [] (const juce::MemoryBlock& component, const juce::String& text)
    { return chunkAround (bytesOf (text), trailer (component)); };

    // The rows go from broken headers through broken text to well-formed XML with bad values. In
    // the value edits $1 puts back everything up to the opening quote, and the replacement
    // supplies the closing quote that the pattern consumed: value="0.5" becomes value="nan". The
    // exponent 4294967297 is 2^32 + 1, which a 32-bit counter wraps to 1, so +2e4294967297 would
    // read as 20.
    return {
        { "an empty chunk", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
        { "the magic alone", [] (const juce::MemoryBlock&) { return juce::MemoryBlock ("VC2!", 4); } },
        { "a header without text", [withLength] (const juce::MemoryBlock& c)
          { return withLength (juce::MemoryBlock (c.getData(), 8), 100); } },
        { "the first half of the chunk", [] (const juce::MemoryBlock& c) { return juce::MemoryBlock (c.getData(), c.getSize() / 2); } },
        { "the chunk without its last byte", [] (const juce::MemoryBlock& c) { return juce::MemoryBlock (c.getData(), c.getSize() - 1); } },
        { "a wrong magic", [withByte] (const juce::MemoryBlock& c) { return withByte (c, 0, 'W'); } },
        { "a length beyond the data", [withLength] (const juce::MemoryBlock& c) { return withLength (c, 0x7fffffff); } },
        { "a length of zero", [withLength] (const juce::MemoryBlock& c) { return withLength (c, 0); } },
        { "a negative length", [withLength] (const juce::MemoryBlock& c) { return withLength (c, -8); } },
        { "a length that cuts the text in half", [withLength] (const juce::MemoryBlock& c)
          { return withLength (c, storedLength (c) / 2); } },
        { "random bytes", [randomBytes] (const juce::MemoryBlock&) { return randomBytes (4096, 1); } },
        { "random bytes behind a valid header", [randomBytes] (const juce::MemoryBlock& c)
          { return chunkAround (randomBytes (4000, 2), trailer (c)); } },
        { "text that is not XML", [textChunk] (const juce::MemoryBlock& c) { return textChunk (c, "this is not XML at all"); } },
        { "XML cut short", [textChunk] (const juce::MemoryBlock& c)
          { const auto t = processorXml (c); return textChunk (c, t.substring (0, t.length() * 7 / 10)); } },
        { "a zero byte inside the text", [withByte] (const juce::MemoryBlock& c)
          { return withByte (c, 8 + storedLength (c) / 2, 0); } },
        { "bytes that are not UTF-8", [] (const juce::MemoryBlock& c)
          { return editedText (c, "name=\"", "name=\"\xc3\x28\xff"); } },
        { "elements nested 30000 deep", [textChunk] (const juce::MemoryBlock& c)
          { return textChunk (c, "<VelmorSession version=\"4\">" + juce::String::repeatedString ("<a>", 30000)
                                     + juce::String::repeatedString ("</a>", 30000) + "</VelmorSession>"); } },
        { "a document type that expands entities", [textChunk] (const juce::MemoryBlock& c)
          {
              juce::String dtd = "<!DOCTYPE VelmorSession [<!ENTITY e0 \"laughter\">";
              // Each entity names the one before it ten times, so e9 stands for 10^9 copies of the
              // eight-letter e0, about 8 GB of text from a few hundred bytes. The root's attribute
              // refers to e9 to call for that expansion.
              for (int i = 1; i < 10; ++i)
                  dtd << "<!ENTITY e" << i << " \"" << juce::String::repeatedString ("&e" + juce::String (i - 1) + ";", 10) << "\">";
              return textChunk (c, dtd + "]><VelmorSession version=\"4\" x=\"&e9;\"/>");
          } },
        { "a text of 4 MiB", [textChunk] (const juce::MemoryBlock& c)
          { return textChunk (c, "<VelmorSession version=\"4\" x=\"" + juce::String::repeatedString ("x", 4 << 20) + "\"/>"); } },
        { "another root element", [textChunk] (const juce::MemoryBlock& c) { return textChunk (c, "<PluginState version=\"4\"/>"); } },
        { "NaN parameter values", [] (const juce::MemoryBlock& c) { return editedText (c, parameterValue, "$1nan\""); } },
        { "infinite parameter values", [] (const juce::MemoryBlock& c) { return editedText (c, parameterValue, "$1-inf\""); } },
        { "parameter values that are not numbers", [] (const juce::MemoryBlock& c)
          { return editedText (c, parameterValue, "$1loud\""); } },
        { "an unknown parameter", [] (const juce::MemoryBlock& c)
          { return editedText (c, "<PARAM ", "<PARAM id=\"nonsense\" value=\"1\"/><PARAM "); } },
        { "a window scale that is not a number", [] (const juce::MemoryBlock& c)
          { return editedText (c, "scale=\"[^\"]*\"", "scale=\"nan\""); } },
        { "learned key levels that are not finite", [] (const juce::MemoryBlock& c)
          { return editedText (c, "</VelmorSession>", "<Key autoStart=\"nan\" autoRange=\"inf\" held=\"nan\"/></VelmorSession>"); } },
        { "a processing instruction before text", [textChunk] (const juce::MemoryBlock& c)
          { return textChunk (c, "<VelmorSession version=\"4\"><?x?>y</VelmorSession>"); } },
        { "processing instructions among the parameters", [] (const juce::MemoryBlock& c)
          { return editedText (c, "<PARAM ", "<?v?> <PARAM "); } },
        { "binary values of a megabyte in the sounds", [] (const juce::MemoryBlock& c)
          { return editedText (c, "<Sound ", "<Sound base64:depth=\"1000000.\" "); } },
        { "a binary value of negative size", [textChunk] (const juce::MemoryBlock& c)
          { return textChunk (c, "<VelmorSession version=\"4\"><UI scale=\"1.0\" page=\"0\" base64:pad=\"-1.\"/></VelmorSession>"); } },
        { "parameter values whose exponents wrap round to numbers in range", [] (const juce::MemoryBlock& c)
          { return editedText (c, parameterValue, "$1+2e4294967297\""); } },
        { "a trailer that claims more private data than the chunk holds", [] (const juce::MemoryBlock& c)
          {
              juce::MemoryOutputStream out;
              // Header, text and closing zero byte are kept intact, so only the trailer written
              // below is damaged.
              const auto core = juce::MemoryBlock (c.getData(), 8 + storedLength (c) + 1);
              out.write (core.getData(), core.getSize());
              out.writeInt64 (0);
              // The size ahead of the closing marker claims twice the whole chunk: 1000 bytes of
              // private data for a chunk of 500.
              out.writeInt64 (static_cast<juce::int64> (2 * c.getSize()));
              out << "JUCEPrivateData";
              return out.getMemoryBlock();
          } },
    };
}

TEST_F (HostStateChunks, damaged_state_chunks_leave_the_instance_working_and_unchanged)
{
    auto plugin = makeRandomisedInstance (23);
    ASSERT_NE (plugin, nullptr);

    const auto good = saveState (*plugin);
    const SplitHostState host (good);
    ASSERT_NE (host.xml, nullptr);
    const auto component = host.component();
    // Makes sure the edits work on a real session; on other text their patterns would find nothing
    // to replace.
    ASSERT_TRUE (processorXml (component).contains ("<VelmorSession")) << "the component chunk holds no session";

    for (const auto& damaged : damagedChunks())
    {
        // Each chunk meets the same instance state, so one failure does not hide behind another.
        restoreState (*plugin, good);
        const auto before = saveState (*plugin);
        // Confirms the starting point, so that a later difference can be put down to the damaged
        // chunk alone. It stops the test, because no later comparison would mean anything.
        ASSERT_TRUE (before == good) << "the instance's own state does not restore: " << describeDifference (good, before);
        {
            // The inner braces end the watch straight after the restore, leaving the saving and
            // processing outside it. Building the damaged chunk happens in the same statement and
            // is covered too.
            const velmor::testing::StallWatch watch (std::string ("restoring the chunk with ") + damaged.name);
            restoreState (*plugin, host.withComponent (damaged.make (component)));
        }
        counts().damagedChunks++;
        // Saved before any audio runs, so the comparison shows what the restore alone did. The
        // checks that follow are EXPECTs, so one bad row does not keep the rest from being tried.
        const auto after = saveState (*plugin);

        EXPECT_TRUE (before == after) << "chunk with " << damaged.name << " changed the instance: "
                                      << describeDifference (before, after);
        EXPECT_TRUE (processesCleanly (*plugin)) << "after the chunk with " << damaged.name;
    }

    // Still a working instance: its parameters answer and its own state restores.
    setParameterText (*plugin, "depth", "12");
    // An instance that had stopped taking any change would also count as unchanged in the loop.
    // Here depth must accept a new value, and the good state must then undo it.
    EXPECT_EQ (parameter (*plugin, "depth").getCurrentValueAsText(), "12");
    restoreState (*plugin, good);
    EXPECT_TRUE (saveState (*plugin) == good);
}

TEST_F (HostStateChunks, a_start_file_the_parser_would_stall_on_leaves_new_instances_at_their_defaults)
{
    // Every new instance reads the start file in its constructor: 33 bytes must not hang it.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Velmor/Start.xml");
    // An already existing directory counts as success here.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const juce::String text = "<VelmorStart><?x?>y</VelmorStart>";
    ASSERT_TRUE (file.replaceWithText (text));

    // Declared outside the watched block so that the instance outlives it for the checks below.
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    {
        const velmor::testing::StallWatch watch ("making an instance beside the start file " + text.toStdString());
        plugin = makeInstance();
    }
    ASSERT_NE (plugin, nullptr);
    // The file names no depth, so the parameter has to show its default text.
    EXPECT_EQ (parameter (*plugin, "depth").getCurrentValueAsText(), "9");
    EXPECT_TRUE (processesCleanly (*plugin));
    EXPECT_EQ (file.loadFileAsString(), text) << "reading the start file never rewrites it";

    plugin.reset();
    // The file must not stay behind, because instances made by later tests would read it as well.
    file.deleteFile();
}
} // namespace
} // namespace velmor::host
