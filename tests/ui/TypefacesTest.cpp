// The embedded faces: their metrics as the framework loads them and as the font files state
// them, the editor's characters, tabular figures, makeFont's face choice and the shared slot.
#include "ui/Typefaces.h"

#include "VelmorFonts.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace velmor::ui
{
namespace
{

class TypefacesTest : public ::testing::Test
{
protected:
    // Comes before faces, so the typefaces are released while the framework is still running.
    juce::ScopedJuceInitialiser_GUI gui;
    // This strong reference keeps the shared set alive during a test. Tests that need the set to
    // go away reset it themselves.
    std::shared_ptr<Typefaces> faces = Typefaces::getShared();
};

// Big-endian fields of an sfnt table, found through the file's table directory.
struct FontFile
{
    // Points into the embedded data and does not own it.
    const juce::uint8* data;
    int size;

    // Puts the high byte first whatever the machine's own byte order: the bytes 08 00 give 2048.
    [[nodiscard]] int u16 (int at) const { return (data[at] << 8) | data[at + 1]; }
    // The cast to 16 bits brings back the sign: FE 12 reads as 65042 and becomes -494, the
    // descender of the Inter faces.
    [[nodiscard]] int s16 (int at) const { return static_cast<juce::int16> (u16 (at)); }

    // Returns the offset of a table from the start of the file, or -1 if the font has none with
    // this tag. The data must be a whole font file, as the directory is read on trust of its own
    // count.
    [[nodiscard]] int table (const char* tag) const
    {
        for (int i = 0, n = u16 (4); i < n; ++i)
        {
            // The directory follows a 12-byte header in records of 16 bytes, so record 2 starts at
            // 44. The tag comes first in a record and the table's offset 8 bytes in.
            const int record = 12 + 16 * i;
            if (std::memcmp (data + record, tag, 4) == 0)
                return (data[record + 8] << 24) | (data[record + 9] << 16) | (data[record + 10] << 8) | data[record + 11];
        }
        return -1;
    }
};

// Ties an embedded file to its place in Typefaces and to the values both readings must give. The
// metrics are in font units, with the descender negative because it lies below the baseline.
struct FaceCase
{
    const char* file;
    const void* data;
    int size;
    // A pointer to member, so that one loop can look up a different face of the set for each row.
    juce::Typeface::Ptr Typefaces::*member;
    const char* name;
    const char* style;
    int unitsPerEm, ascender, descender;
};

const FaceCase faceCases[] = {
    { "InterRegular", VelmorFonts::InterRegular_ttf, VelmorFonts::InterRegular_ttfSize,
      &Typefaces::regular, "Inter", "Regular", 2048, 1984, -494 },
    { "InterMedium", VelmorFonts::InterMedium_ttf, VelmorFonts::InterMedium_ttfSize,
      &Typefaces::medium, "Inter", "Medium", 2048, 1984, -494 },
    { "InterDisplayLight", VelmorFonts::InterDisplayLight_ttf, VelmorFonts::InterDisplayLight_ttfSize,
      &Typefaces::light, "Inter Display", "Light", 2048, 1984, -494 },
    { "InterRegularTabular", VelmorFonts::InterRegularTabular_ttf, VelmorFonts::InterRegularTabular_ttfSize,
      &Typefaces::regularTabular, "Inter Tabular", "Regular", 2048, 1984, -494 },
    { "InterMediumTabular", VelmorFonts::InterMediumTabular_ttf, VelmorFonts::InterMediumTabular_ttfSize,
      &Typefaces::mediumTabular, "Inter Tabular", "Medium", 2048, 1984, -494 },
    { "InterDisplayLightTabular", VelmorFonts::InterDisplayLightTabular_ttf, VelmorFonts::InterDisplayLightTabular_ttfSize,
      &Typefaces::lightTabular, "Inter Display Tabular", "Light", 2048, 1984, -494 },
    { "JosefinSansLight", VelmorFonts::JosefinSansLight_ttf, VelmorFonts::JosefinSansLight_ttfSize,
      &Typefaces::logo, "Josefin Sans", "Light", 1000, 750, -250 },
};

TEST_F (TypefacesTest, eachFaceLoadsFromTheEmbeddedDataWithItsMetrics)
{
    for (const auto& c : faceCases)
    {
        SCOPED_TRACE (c.file);
        const FontFile file { static_cast<const juce::uint8*> (c.data), c.size };
        const int head = file.table ("head"), hhea = file.table ("hhea");
        // A missing table gives -1, so the test stops before reading fields at a false offset.
        ASSERT_GT (head, 0);
        ASSERT_GT (hhea, 0);
        // In head the units per em are at byte 18; in hhea the ascender is at byte 4 and the
        // descender at byte 6.
        EXPECT_EQ (file.u16 (head + 18), c.unitsPerEm);
        EXPECT_EQ (file.s16 (hhea + 4), c.ascender);
        EXPECT_EQ (file.s16 (hhea + 6), c.descender);
        EXPECT_GT (file.table ("kern"), 0);   // the only kerning the framework reads

        const auto face = (*faces).*(c.member);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.name);
        EXPECT_EQ (face->getStyle(), c.style);
        // The framework states ascent and descent as shares of the total height. For Inter that is
        // 1984 + 494 = 2478, giving about 0.8006 and 0.1994; for the logo face it is 0.75 and
        // 0.25.
        const float total = static_cast<float> (c.ascender - c.descender);
        EXPECT_NEAR (face->getAscent(), c.ascender / total, 1e-6);
        EXPECT_NEAR (face->getDescent(), -c.descender / total, 1e-6);

        // Loads the same bytes once more without the shared set, so the loader is checked on its
        // own.
        const auto loaded = loadEmbeddedTypeface (c.data, static_cast<size_t> (c.size));
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->getName(), c.name);
    }
}

// Takes the ways to fail one at a time: wrong bytes, a null pointer with a size, a real font with
// size zero, and a real font cut off at 64 bytes, which ends within the table directory. All must
// give null rather than a substitute face.
TEST_F (TypefacesTest, bytesThatAreNoFontGiveNoTypeface)
{
    const char garbage[] = "not a font file, just some bytes";
    EXPECT_EQ (loadEmbeddedTypeface (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (loadEmbeddedTypeface (nullptr, 100), nullptr);
    EXPECT_EQ (loadEmbeddedTypeface (VelmorFonts::InterRegular_ttf, 0), nullptr);
    // A font cut short.
    EXPECT_EQ (loadEmbeddedTypeface (VelmorFonts::InterRegular_ttf, 64), nullptr);
}

TEST_F (TypefacesTest, everyEditorCharacterHasAGlyphInEachInterFace)
{
    // The characters the editor sets, as inclusive ranges.
    const std::pair<juce::juce_wchar, juce::juce_wchar> ranges[] = {
        { 0x0020, 0x007E }, { 0x00A0, 0x00AC }, { 0x00AE, 0x0148 }, { 0x014A, 0x017F },
        { 0x0394, 0x0394 }, { 0x039B, 0x039B }, { 0x03BC, 0x03BC }, { 0x2010, 0x2027 },
        { 0x2030, 0x203A }, { 0x2044, 0x2044 }, { 0x2190, 0x2193 }, { 0x2197, 0x2198 },
        { 0x21BA, 0x21BB }, { 0x2212, 0x2212 }, { 0x221E, 0x221E }, { 0x2248, 0x2248 },
        { 0x2264, 0x2265 }, { 0x25CB, 0x25CB }, { 0x25CF, 0x25CF }, { 0x2713, 0x2713 },
    };
    for (auto member : { &Typefaces::regular, &Typefaces::medium, &Typefaces::light,
                         &Typefaces::regularTabular, &Typefaces::mediumTabular, &Typefaces::lightTabular })
    {
        const auto face = (*faces).*member;
        ASSERT_NE (face, nullptr);
        SCOPED_TRACE (face->getName() + " " + face->getStyle());

        // A character the font lacks comes out as the .notdef box.
        juce::Path notdef;
        // 0xE000 is in the private use area and serves as a character the font does not have. If a
        // face gained a glyph there, the comparison below would stop finding gaps.
        face->getOutlineForGlyph (0xE000, notdef);
        // An empty box would equal the empty outline of a blank such as the space, and such
        // characters would be reported as missing.
        ASSERT_FALSE (notdef.isEmpty());

        int missing = 0;
        for (const auto& [first, last] : ranges)
            for (juce::juce_wchar c = first; c <= last; ++c)
            {
                juce::Path glyph;
                face->getOutlineForGlyph (static_cast<int> (c), glyph);
                // The lookup gives no error for an unknown character, so a gap is recognised by
                // its outline being the same as the box.
                if (glyph == notdef)
                {
                    // Records the failure and goes on, so one run lists the gaps of a face
                    // together.
                    ADD_FAILURE() << "no glyph for U+" << juce::String::toHexString (static_cast<int> (c));
                    ++missing;
                }
            }
        EXPECT_EQ (missing, 0);
    }
}

TEST_F (TypefacesTest, tabularDigitsShareOneAdvanceAndPlainOnesDoNot)
{
    for (const auto face : { regular, medium, light })
    {
        SCOPED_TRACE (static_cast<int> (face));
        const juce::Font tabular = makeFont (20.0f, face, 0.0f, true);
        const juce::Font plain = makeFont (20.0f, face, 0.0f, false);
        // The width of 0 is the measure for the other nine digits, so equality with it makes them
        // equal to one another.
        const float zero = tabular.getStringWidthFloat ("0");
        for (const char* digit : { "1", "2", "3", "4", "5", "6", "7", "8", "9" })
            EXPECT_FLOAT_EQ (tabular.getStringWidthFloat (digit), zero) << digit;
        // No kerning between tabular figures either: columns of numbers line up.
        EXPECT_FLOAT_EQ (tabular.getStringWidthFloat ("1774"), 4.0f * zero);
        // The opposite check: in the plain face 1 is clearly narrower than 0, by more than one
        // unit at height 20. Otherwise the tabular checks could pass with the plain face in both
        // places.
        EXPECT_LT (plain.getStringWidthFloat ("1"), plain.getStringWidthFloat ("0") - 1.0f);
        // Letters are the same in both.
        EXPECT_FLOAT_EQ (tabular.getStringWidthFloat ("Hz"), plain.getStringWidthFloat ("Hz"));
    }
}

TEST_F (TypefacesTest, plainFacesKernTheirPairs)
{
    // Pairs from the start and the end of the pair list (which spans several kern subtables).
    const juce::Font font = makeFont (40.0f, regular);
    // Kerning shows as a pair that is narrower than its two characters measured apart. The large
    // size of 40 makes the difference exceed the margin of 1, which rounding could not do.
    for (const auto* pair : { "AV", "'J", "Te" })
    {
        const juce::String text (pair);
        EXPECT_LT (font.getStringWidthFloat (text),
                   font.getStringWidthFloat (text.substring (0, 1)) + font.getStringWidthFloat (text.substring (1)) - 1.0f)
            << pair;
    }
}

TEST_F (TypefacesTest, makeFontPicksTheFaceAndFallsBackToRegular)
{
    // The face is held as an int so that the table can also try values such as 3, -1 and 99. These
    // must fall back to regular, and with tabular figures to the tabular regular.
    struct Case { int face; bool tabular; juce::Typeface::Ptr Typefaces::*expected; };
    const Case cases[] = {
        { 0, false, &Typefaces::regular }, { 1, false, &Typefaces::medium }, { 2, false, &Typefaces::light },
        { 3, false, &Typefaces::regular }, { -1, false, &Typefaces::regular }, { 99, false, &Typefaces::regular },
        { 0, true, &Typefaces::regularTabular }, { 1, true, &Typefaces::mediumTabular },
        { 2, true, &Typefaces::lightTabular }, { 3, true, &Typefaces::regularTabular },
    };
    for (const auto& c : cases)
    {
        const juce::Font font = makeFont (15.742188f, static_cast<FontFace> (c.face), 0.02f, c.tabular);
        // Compares typeface pointers and not names: the font must use the very object held in the
        // shared set, not an equal one loaded again.
        EXPECT_EQ (font.getTypefacePtr(), (*faces).*(c.expected)) << c.face << " " << c.tabular;
        EXPECT_EQ (faces->getFace (static_cast<FontFace> (c.face), c.tabular), (*faces).*(c.expected));
        EXPECT_FLOAT_EQ (font.getHeight(), 15.742188f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.02f);
    }
    EXPECT_NE (faces->logo, faces->regular);
}

TEST_F (TypefacesTest, makeFontUsesTheLiveSetAndMakesNoNewOne)
{
    const std::weak_ptr<Typefaces> before = faces;
    const juce::Font font = makeFont (14.53125f, medium);
    EXPECT_EQ (font.getTypefacePtr(), faces->medium);
    // Asking again after makeFont gives the same set, so making a font neither replaced it nor
    // built another.
    EXPECT_EQ (Typefaces::getShared(), faces);
    EXPECT_FALSE (before.expired());
}

TEST_F (TypefacesTest, holdersShareOneSetAndAFreshOneFollowsTheLastRelease)
{
    auto second = Typefaces::getShared();
    EXPECT_EQ (second, faces);

    const std::weak_ptr<Typefaces> first = faces;
    // Only one of two holders lets go here, so the set must live on; the reset of second then ends
    // it.
    faces.reset();
    EXPECT_FALSE (first.expired());   // the second holder keeps it
    second.reset();
    EXPECT_TRUE (first.expired());    // the slot holds no strong reference

    auto third = Typefaces::getShared();
    ASSERT_NE (third, nullptr);
    EXPECT_NE (third->regular, nullptr);
    // The third set is a new one. A weak pointer that has expired does not come back to life, so
    // it cannot follow the new set.
    EXPECT_TRUE (first.expired());
}

TEST_F (TypefacesTest, threadsAskingAtOnceGetOneSet)
{
    // Drops the fixture's reference so that the slot is empty and the threads compete to build the
    // set. With it held, they would merely find the existing one.
    faces.reset();
    constexpr int threadCount = 8;
    // Sized in advance, so each thread writes to an element of its own and the vector needs no
    // lock. The stored references also keep the set alive until the comparison, even if one thread
    // finishes before another starts asking.
    std::vector<std::shared_ptr<Typefaces>> got (threadCount);
    // A starting gate: each thread counts down and then spins until it reads zero, so the eight
    // calls to getShared come as close together as possible.
    std::atomic<int> waiting { threadCount };
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&, i]
        {
            waiting.fetch_sub (1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            got[static_cast<size_t> (i)] = Typefaces::getShared();
        });
    // Joining comes before the results are read; it also makes the threads' writes visible here.
    for (auto& t : threads)
        t.join();

    for (const auto& set : got)
        EXPECT_EQ (set, got.front());
}

} // namespace
} // namespace velmor::ui
