// Damaged and hostile preset files, start files and XML texts: each is refused or repaired,
// nothing crashes, and nothing already stored is lost.
#include "PresetTestSupport.h"

#include "processor/StartFile.h"
#include "processor/XmlSafety.h"
#include "tests/support/StallWatch.h"

#include <sys/stat.h>

#include <random>
#include <string>

namespace velmor::testing
{
namespace
{
// The exact size is reserved up front, so a text of some hundred thousand bytes is built in one
// allocation. times must not be negative: the cast would turn it into a huge size and the reserve
// would throw. Zero gives an empty string.
[[nodiscard]] std::string repeat (const std::string& s, int times)
{
    std::string result;
    result.reserve (s.size() * static_cast<std::size_t> (times));
    for (int i = 0; i < times; ++i)
        result += s;
    return result;
}

// Deep enough to exhaust the stack of the framework's recursive parser (it fails at about
// 25,000 levels), yet below the 256 KiB size limit.
constexpr int crushingDepth = 30000;

// 167 bytes with its CRLF line ends. Cut in half for the truncated case it keeps 83: the
// declaration and the root's start tag (40 bytes each with their line ends), then two blanks and
// the "<" of the first Param, so the root is left open.
const std::string validPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<VelmorPreset name=\"Good\" version=\"4\">\r\n"
                                "  <Param id=\"depth\" value=\"20.0\"/>\r\n"
                                "  <Param id=\"mix\" value=\"50.0\"/>\r\n"
                                "</VelmorPreset>\r\n";

// The bytes are a std::string because some cases hold zero bytes or ill-formed UTF-8; their length
// comes from size(), not from a terminator. what only names the case in messages.
struct HostileText
{
    const char* what;
    std::string bytes;
};

// The root's name is a parameter so that the same damage can be tried as a preset and as a start
// file; only the truncated, empty and junk cases and the UTF-16 one ignore it. Three tests walk
// this list, so a new entry has to be refused by the bare parse, by the preset loader and by the
// start file's readers alike.
[[nodiscard]] std::vector<HostileText> refusedTexts (const std::string& root)
{
    const auto open = "<" + root + ">";
    const auto close = "</" + root + ">";

    // The fixed seed gives the same 4096 bytes on each run, as the standard defines this
    // generator's sequence, so a failure can be repeated.
    std::mt19937 random (1234);
    std::string junk (4096, '\0');
    for (auto& c : junk)
        c = static_cast<char> (random() & 0xff);

    // The nested cases must stay under 262,144 bytes, or their size would refuse them before their
    // depth counts: 30,000 pairs of "<a>" and "</a>" take 210,000, and 60,000 four-byte overlong
    // tags take 240,000. The comment case repeats 15 bytes, so it uses half the depth (225,000).
    // Texts with zero bytes need an explicit length, since a plain literal would end at the first
    // zero. The overlong literals are split before "a>" because "a" is a hex digit and would be
    // read as part of the escape.
    return {
        { "empty", "" },
        { "truncated", validPreset.substr (0, validPreset.size() / 2) },
        { "binary junk", junk },
        { "invalid UTF-8", "<" + root + " name=\"\xff\xfe\xc0\"/>" },
        { "zero byte inside", open + std::string (1, '\0') + close },
        { "UTF-16 with byte-order mark", std::string ("\xff\xfe<\0V\0/\0>\0", 10) },
        { "nested elements", open + repeat ("<a>", crushingDepth) + repeat ("</a>", crushingDepth) + close },
        { "nested without close tags", open + repeat ("<a>", crushingDepth) },
        { "nested with a blank after each <", open + repeat ("< a>", crushingDepth) },
        { "nested behind an unquoted value", open + "<Param id=x\"" + repeat ("<a>", crushingDepth) + "\"/>" + close },
        { "nested behind a value without name", open + "<Param =\"" + repeat ("<a>", crushingDepth) + "\"/>" + close },
        { "nested behind a broken character reference",
          open + "<Param id=\"&#x\" v=\"" + repeat ("<a>", crushingDepth) + "\"/>" + close },
        { "nested behind a comment inside a tag", open + repeat ("<a <!-- /> -->>", crushingDepth / 2) + close },
        { "nested behind an unknown entity", open + "<Param id=\"&e\" v=\"" + repeat ("<a>", crushingDepth) + "\";\"/>" + close },
        { "over 256 KiB", open + "<!--" + std::string (270000, ' ') + "-->" + close },
        { "entity expansion",
          "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" + open + "&b;" + close },
        { "external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/passwd\">]><" + root + " name=\"&e;\"/>" },
        { "unterminated comment", open + "<!-- " + close },
        { "unterminated value", "<" + root + " name=\"" },
        // Ill-formed UTF-8: the parser decodes it as other characters than its bytes show.
        { "nested behind two-byte overlong '<'", open + repeat ("\xc0\xbc" "a>", 60000) + close },
        { "nested behind three-byte overlong '<'", open + repeat ("\xe0\x80\xbc" "a>", 45000) + close },
        { "nested behind four-byte overlong '<'", open + repeat ("\xf0\x80\x80\xbc" "a>", 40000) + close },
        { "overlong '\"' inside a value", "<" + root + " name=\"a\xc0\xa2/><b c=\"\"/>" },
        { "five-byte form", "<" + root + " name=\"\xf8\x88\x80\x80\x80\"/>" },
        { "surrogate", "<" + root + " name=\"\xed\xa0\x80\"/>" },
        { "above U+10FFFF", "<" + root + " name=\"\xf4\x90\x80\x80\"/>" },
        { "stray continuation byte", "<" + root + " name=\"\x80\"/>" },
        { "sequence cut short by a quote", "<" + root + " name=\"\xe2\x82\"/>" },
        { "sequence cut short at the end", "<" + root + "/>\xf0\x9f\x8e" },
        // A repeated attribute reads one way in an element and another in a value tree.
        { "repeated attribute", open + "<Param id=\"depth\" value=\"3\" value=\"20\"/>" + close },
        { "repeated attribute of the root", "<" + root + " version=\"4\" windowScale=\"1\" version=\"1\"/>" },
        { "repeated attribute across spacing",
          open + "<Sound name=\"a\"><Param id=\"bypass\" value=\"0.0\"\n\tvalue = '9.0' /></Sound>" + close },
        // The parser skips a processing instruction in element content as white space, then
        // steps back to read the text behind it as text, stops at the instruction again, and
        // so on for ever. None belongs after the root's start tag.
        { "processing instruction before text", open + "<?x?>y" + close },
        { "processing instruction after text", open + "a<?x?> y" + close },
        { "processing instruction behind a comment", open + "<!--c--><?x?>y" + close },
        { "processing instruction before a comment and text", open + "<?x?><!--c-->y" + close },
        { "processing instruction behind CDATA", open + "<![CDATA[x]]><?x?>y" + close },
        { "processing instruction before an entity", open + "<?x?>&amp;" + close },
        { "processing instruction in a nested element", open + "<Sound><?x?>y</Sound>" + close },
        { "processing instruction before an element", open + "<?x?><Param id=\"depth\" value=\"20\"/>" + close },
        { "processing instruction after the root", "<" + root + "/><?x?>y" },
        // A value tree decodes a "base64:" attribute into a block of the size its text claims.
        { "binary attribute", "<" + root + " base64:name=\"3.AAAA\"/>" },
        { "binary attribute claiming a gigabyte", open + "<Param id=\"depth\" base64:value=\"1000000000.\"/>" + close },
        { "binary attribute of negative size", open + "<Param id=\"depth\" base64:value=\"-1.\"/>" + close },
        { "binary attribute beside its plain one", open + "<Param id=\"depth\" value=\"3\" base64:value=\"1.AA\"/>" + close },
    };
}

class HostileInputTest : public PresetTest
{
protected:
    // Writes the bytes unchanged, with no text conversion, and makes the folder first. For an
    // empty text JUCE's replaceWithData deletes the file, so the "empty" case leaves no file
    // behind. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    juce::File writeRaw (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }
};
} // namespace

TEST_F (HostileInputTest, nestingIsAcceptedToThirtyTwoLevelsAndRefusedBeyond)
{
    // Each call below makes two equal strings, one for the pointer and one for the length; both
    // live until the end of the full expression, so the pointer stays valid during the check.
    const auto nested = [] (int depth) { return repeat ("<a>", depth) + repeat ("</a>", depth); };

    EXPECT_TRUE (isXmlTextSafeToParse (nested (32).data(), nested (32).size()));
    EXPECT_FALSE (isXmlTextSafeToParse (nested (33).data(), nested (33).size()));

    // Self-closing and sibling elements do not add depth.
    const auto flat = "<r>" + repeat ("<Param id=\"x\" value=\"1\"/><b></b>", 5000) + "</r>";
    // 10,000 elements in about 160,000 bytes, yet never more than two levels deep. A check that
    // counted start tags without taking the closed ones off again would refuse this.
    EXPECT_TRUE (isXmlTextSafeToParse (flat.data(), flat.size()));
}

// The counterpart of the refusals: a check made stricter must still let these through, or users
// would lose presets that were written correctly.
TEST_F (HostileInputTest, textsThisProgramWritesPassTheChecks)
{
    // Escaped characters, non-ASCII text and the framework's own formatting.
    juce::XmlElement root ("VelmorPreset");
    // The name mixes markup characters, a two-byte and a four-byte UTF-8 character, a tab and a
    // control character. It has to come back equal after writing and parsing, not merely be
    // accepted.
    root.setAttribute ("name", juce::String::fromUTF8 ("Drums & \"bass\" <caf\xc3\xa9> \xf0\x9f\x8e\xb5 'x'\ttab\x01"));
    root.setAttribute ("version", "4");
    root.createNewChildElement ("Param")->setAttribute ("value", 1.0e-300);
    const auto text = root.toString();

    const auto parsed = parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE (parsed, nullptr) << text;
    EXPECT_EQ (parsed->getStringAttribute ("name"), root.getStringAttribute ("name"));

    // A UTF-8 byte-order mark in front is allowed, unlike the UTF-16 one among the refused texts.
    const std::string withMark = "\xef\xbb\xbf" + validPreset;
    EXPECT_NE (parseUntrustedXml (withMark.data(), withMark.size()), nullptr);

    // The edges of well-formed UTF-8: U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000
    // and U+10FFFF.
    const std::string edges = "<r a=\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                              "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"/>";
    const auto withEdges = parseUntrustedXml (edges.data(), edges.size());
    ASSERT_NE (withEdges, nullptr);
    // The value starts after the 6 bytes of the opening tag up to its quote, and 3 more close the
    // element, hence 9 off the size: 33 bytes in all leave the 24 of the eight characters.
    EXPECT_EQ (withEdges->getStringAttribute ("a").toStdString(), edges.substr (6, edges.size() - 9));

    // Different names, and names that only share a start, are no repetition.
    const std::string similar = "<r value=\"1\" values=\"2\" Value=\"3\"><Param id=\"a\" value=\"1\"/><Param id=\"a\" value=\"2\"/></r>";
    // Repetition is judged within one tag and by case: the two Param elements may both carry id
    // and value, and "Value" is not "value".
    EXPECT_NE (parseUntrustedXml (similar.data(), similar.size()), nullptr);

    // The tags inside the comment and the CDATA section are never closed, so they must not be
    // counted as elements. The XML declaration stands before the root, where it is allowed, and
    // the attributes use both quote styles and blanks around the equals sign.
    const std::string withComments = "<?xml version=\"1.0\"?><!-- a <b> c --><r a='1' b = \"2\" ><![CDATA[<x><y>]]>&lt;&#60;&#x3C;</r>";
    EXPECT_NE (parseUntrustedXml (withComments.data(), withComments.size()), nullptr);
}

TEST_F (HostileInputTest, hostileTextsAreRefusedBeforeTheParserSeesThem)
{
    for (const auto& [what, bytes] : refusedTexts ("VelmorPreset"))
    {
        const StallWatch watch (std::string ("parsing the text with ") + what);
        // The length is passed along, so a zero byte inside the text is seen rather than taken for
        // its end.
        EXPECT_EQ (parseUntrustedXml (bytes.data(), bytes.size()), nullptr) << what;
    }
}

TEST_F (HostileInputTest, hostilePresetFilesAreRefusedAndNothingChangesOrIsLost)
{
    set ("depth", 14.0f);
    ASSERT_TRUE (presets.savePreset ("Keep"));
    const auto keep = getPresetsFolder().getChildFile ("Keep.velmor");
    const auto keepBytes = keep.loadFileAsString();
    // Changed after the save, so the sound counts as modified before the first refused load. A
    // load that failed but still cleared that state, or put back the saved mix, would show below.
    set ("mix", 70.0f);
    const auto sound = presets.captureSound();

    for (const auto& [what, bytes] : refusedTexts ("VelmorPreset"))
    {
        // The same file is overwritten on each pass, so after the loop it still holds the last
        // text of the list, which the step further down meets.
        const auto file = writeRaw (getPresetsFolder().getChildFile ("Hostile.velmor"), bytes);
        {
            const StallWatch watch (std::string ("loading the preset file with ") + what);
            EXPECT_FALSE (presets.loadPresetFile (file)) << what;
        }
        EXPECT_EQ (presets.currentName, "Keep") << what;
        EXPECT_TRUE (presets.captureSound().isEquivalentTo (sound)) << what;
        EXPECT_TRUE (presets.isModified()) << what;
    }

    // A hostile file in the list is stepped over like any file that cannot be loaded.
    presets.currentName = "Keep";
    EXPECT_TRUE (presets.stepPreset (-1));
    EXPECT_EQ (presets.currentName, "Surgical");

    // Neither the refused loads nor the step may have touched the stored preset.
    EXPECT_EQ (keep.loadFileAsString(), keepBytes);
}

TEST_F (HostileInputTest, hostileStartFilesCountAsNoneAndAreNeverWrittenByReading)
{
    for (const auto& [what, bytes] : refusedTexts ("VelmorStart"))
    {
        writeRaw (startFilePath(), bytes);

        const StallWatch watch (std::string ("reading the start file with ") + what);
        // A fresh tree and manager for each text, so that a value taken over from one case cannot
        // hide or cause a failure in the next.
        ParameterTree fresh;
        PresetManager manager (fresh.state);
        manager.restoreStartSound();

        EXPECT_EQ (manager.currentName, "Default") << what;
        EXPECT_FALSE (manager.isModified()) << what;
        EXPECT_FALSE (loadStartSound().isValid()) << what;
        // 0 stands for no stored scale. The case with the repeated root attribute carries
        // windowScale="1" and must still give 0, since a refused file is dropped whole and not
        // read in part.
        EXPECT_EQ (loadWindowScale(), 0.0f) << what;
        // Compares the size only. For the empty text there is no file, and JUCE reports 0 for a
        // missing one, so the check holds there too.
        EXPECT_EQ (startFilePath().getSize(), static_cast<juce::int64> (bytes.size())) << what;
    }
}

TEST_F (HostileInputTest, aFifoInPlaceOfAFileIsNeitherWaitedForNorReplaced)
{
    // Opening a FIFO to read would wait for a writer; replacing it would put a file there.
    startFilePath().getParentDirectory().createDirectory();
    // Both folders must exist first, as mkfifo creates no parents; it also fails when the name is
    // already taken.
    getPresetsFolder().createDirectory();
    const auto preset = getPresetsFolder().getChildFile ("Pipe.velmor");
    for (const auto& file : { startFilePath(), preset })
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (loadWindowScale(), 0.0f);
    EXPECT_FALSE (loadStartSound().isValid());
    EXPECT_FALSE (presets.loadPresetFile (preset));
    // Saving has to report failure here, because the only ways to succeed would be to write into
    // the pipe or to put a file in its place.
    EXPECT_FALSE (saveWindowScale (1.5f));

    struct stat info {};
    // stat looks at the path without opening it, so this check cannot wait for a writer itself.
    ASSERT_EQ (::stat (startFilePath().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    startFilePath().deleteFile();
    preset.deleteFile();
}

TEST_F (HostileInputTest, badValuesAndIdsInAPresetAreSkippedAndTheRestApplies)
{
    // The parameters are moved before the load, so a default found afterwards was put there by the
    // load and was not simply left over.
    moveAllPresetParameters();

    const std::string text = "<VelmorPreset version=\"4\">"
                             "<Param id=\"depth\" value=\"nan\"/>"
                             "<Param id=\"mix\" value=\"inf\"/>"
                             "<Param id=\"target\" value=\"-infinity\"/>"
                             "<Param id=\"release\" value=\"1e999\"/>"
                             "<Param id=\"attack\" value=\"1e300\"/>"
                             "<Param id=\"threshold\" value=\"-1e300\"/>"
                             "<Param value=\"5\"/>"
                             "<Param id=\"\" value=\"5\"/>"
                             "<Param id=\"1bad\" value=\"5\"/>"
                             "<Param id=\"no such\" value=\"5\"/>"
                             "<Param id=\"link\" value=\"3\"/>"
                             "<Param id=\"bypass\" value=\"1\"/>"
                             "<Param id=\"span\" value=\"30abc\"/>"
                             "<Param id=\"tilt\" value=\"two\"/>"
                             "<Param id=\"smooth\" value=\"abc\"/>"
                             "<Param id=\"focuslo\"/>"
                             "<Param id=\"smoothhi\" value=\"2e4294967297\"/>"
                             "<Param id=\"tonal\" value=\"5e-4294967295\"/>"
                             "<Param id=\"tails\" value=\"7e+4294967296\"/>"
                             "<Param id=\"hold\" value=\"12\"><Param id=\"hold\" value=\"99\"/></Param>"
                             "</VelmorPreset>";

    const auto file = writeRaw (getPresetsFolder().getChildFile ("Odd.velmor"), text);
    ASSERT_TRUE (presets.loadPresetFile (file));

    EXPECT_FLOAT_EQ (get ("depth"), 9.0f);       // not a number: default
    EXPECT_FLOAT_EQ (get ("mix"), 100.0f);       // infinite: default
    EXPECT_FLOAT_EQ (get ("target"), 80.0f);
    EXPECT_FLOAT_EQ (get ("release"), 160.0f);   // overflows to infinity: default
    // 1e300 fits a double but not a float. Narrowed before the range is applied, it would become
    // infinite and fall under the rule for infinite values instead of ending at the limit.
    EXPECT_FLOAT_EQ (get ("attack"), 250.0f);    // finite but huge: clamped
    EXPECT_FLOAT_EQ (get ("threshold"), -80.0f);
    // A lenient reader would stop at the letters and give 30.
    EXPECT_FLOAT_EQ (get ("span"), 24.0f);       // a number with a word behind it: default
    // The default is 0 here, which is also what a lenient reader makes of a word; smooth, with its
    // default of 50, tells the two apart.
    EXPECT_FLOAT_EQ (get ("tilt"), 0.0f);
    EXPECT_FLOAT_EQ (get ("smooth"), 50.0f);     // a word: default, never 0
    EXPECT_FLOAT_EQ (get ("focuslo"), 200.0f);   // no value: default
    // The three exponents are chosen around 2^32, where a 32-bit counter wraps: 4294967297 becomes
    // 1, so 2e1 would give 20; -4294967295 also becomes 1, so 5e1 would give 50; 4294967296
    // becomes 0, so 7e0 would give 7. Each wrong result looks like an ordinary value, so the
    // parameter's default has to come out instead.
    EXPECT_FLOAT_EQ (get ("smoothhi"), 25.0f);   // an exponent out of range: default, never 20
    EXPECT_FLOAT_EQ (get ("tonal"), 0.0f);       // never 50
    EXPECT_FLOAT_EQ (get ("tails"), 0.0f);       // never 7
    // The inner Param with the same id says 99 and is ignored.
    EXPECT_FLOAT_EQ (get ("hold"), 12.0f);       // only direct children count
    EXPECT_EQ (get ("link"), 0.0f);              // instance parameters are never loaded
    EXPECT_EQ (get ("bypass"), 0.0f);
    // The sound is compared with what was applied, after defaults and clamping, and not with the
    // raw text of the file; otherwise a repaired preset would show as modified at once.
    EXPECT_FALSE (presets.isModified());
}

TEST_F (HostileInputTest, aPresetFullOfMadeUpIdsLoadsWithoutKeepingThem)
{
    std::string text = "<VelmorPreset version=\"4\">";
    // About 36 bytes each, so roughly 180,000 in all: the file stays below the size limit and is
    // really read.
    for (int i = 0; i < 5000; ++i)
        text += "<Param id=\"made_up_" + std::to_string (i) + "\" value=\"1\"/>";
    // The one real parameter comes last, so it is applied only if the loader gets through all the
    // unknown ids before it.
    text += "<Param id=\"depth\" value=\"7\"/></VelmorPreset>";

    const auto file = writeRaw (getPresetsFolder().getChildFile ("Many.velmor"), text);
    ASSERT_TRUE (presets.loadPresetFile (file));
    EXPECT_FLOAT_EQ (get ("depth"), 7.0f);
    // The count must not grow with the file, which has 5001 Param elements; an unknown id kept as
    // a property would raise it.
    EXPECT_EQ (presets.loadedSound.getNumProperties(), 29);
}
} // namespace velmor::testing
