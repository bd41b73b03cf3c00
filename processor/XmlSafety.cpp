// Safe reading and writing of the XML files and chunks that hold sounds (see XmlSafety.h).
#include "processor/XmlSafety.h"

#include "processor/SafeFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace velmor
{
namespace
{
// The framework's decoder reads any lead byte with whatever continuation bytes follow, so an
// overlong form such as C0 BC reads as '<'. Only well-formed UTF-8 (shortest forms, no
// surrogates, nothing above U+10FFFF, no stray or missing continuation bytes) decodes to
// exactly the characters its bytes show, so only that is let through.
[[nodiscard]] bool isWellFormedUtf8 (const char* text, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + size;

    while (p < end)
    {
        const unsigned lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned lo = 0x80, hi = 0xbf; // the allowed range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            lo = lead == 0xe0 ? 0xa0 : 0x80; // E0 80..9F would be overlong
            hi = lead == 0xed ? 0x9f : 0xbf; // ED A0..BF would be a surrogate
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            lo = lead == 0xf0 ? 0x90 : 0x80; // F0 80..8F would be overlong
            hi = lead == 0xf4 ? 0x8f : 0xbf; // F4 90 and above lie beyond U+10FFFF
        }
        else
        {
            return false; // a stray continuation byte, C0, C1 or F5..FF
        }

        if (end - p < extra || p[0] < lo || p[0] > hi)
            return false;

        for (int i = 1; i < extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += extra;
    }

    return true;
}

// The scan below accepts a strict subset of XML in which it and the framework's parser agree
// on where every tag, quoted value and entity starts and ends; only then is its count of open
// elements a bound on the parser's recursion. Text outside the subset is refused: the files
// written by this program always lie inside it.
class XmlScanner
{
public:
    XmlScanner (const char* text, std::size_t size) noexcept : p (text), end (text + size) {}

    // May throw std::bad_alloc (the attribute names of one tag are collected).
    [[nodiscard]] bool scan (int maxDepth)
    {
        int depth = 0;
        bool rootOpened = false;

        while (p < end)
        {
            if (*p == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // Only before the root (the XML declaration). Inside an element the parser
                // skips an instruction as white space, steps back to read what follows as
                // text, stops at the instruction again and never gets past it.
                if (rootOpened || ! skipPast ("?>", 2))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false; // a DTD or entity declaration: never in files written here
            }
            else if (startsWith ("</"))
            {
                if (! skipPast (">", 2))
                    return false;

                depth = juce::jmax (0, depth - 1);
            }
            else
            {
                bool selfClosing = false;

                if (! scanStartTag (selfClosing))
                    return false;

                rootOpened = true;

                if (! selfClosing && ++depth > maxDepth)
                    return false;
            }
        }

        return true;
    }

private:
    [[nodiscard]] static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // The parser's white space: space and the control characters 9 to 13.
    [[nodiscard]] static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    [[nodiscard]] bool startsWith (const char* literal) const noexcept
    {
        const auto n = std::strlen (literal);
        return static_cast<std::size_t> (end - p) >= n && std::memcmp (p, literal, n) == 0;
    }

    // Moves past the first occurrence of the terminator after the opening of `skip` bytes.
    [[nodiscard]] bool skipPast (const char* terminator, std::size_t skip) noexcept
    {
        const auto n = std::strlen (terminator);

        for (auto* q = p + skip; q + n <= end; ++q)
        {
            if (std::memcmp (q, terminator, n) == 0)
            {
                p = q + n;
                return true;
            }
        }

        return false;
    }

    void skipSpaces() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    [[nodiscard]] bool skipName() noexcept
    {
        const auto* start = p;

        while (p < end && isNameChar (*p))
            ++p;

        return p != start;
    }

    // The parser keeps every copy of a repeated attribute, and its readers disagree on which
    // one counts (the first for an element, the last for a value tree): such a tag has no
    // single meaning.
    [[nodiscard]] bool namesAreUnique()
    {
        std::sort (attributeNames.begin(), attributeNames.end());
        return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
    }

    // One well-formed entity: a named one of the five the parser knows, or a character
    // reference to a valid code point. Anything else could make the parser read on past
    // a quote or a tag end.
    [[nodiscard]] bool skipEntity() noexcept
    {
        for (const auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }
        }

        if (! startsWith ("&#"))
            return false;

        p += 2;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        const int base = hex ? 16 : 10;
        const int maxDigits = hex ? 6 : 7;
        p += hex ? 1 : 0;

        long code = 0;
        int digits = 0;

        for (; p < end && *p != ';'; ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*p));

            if (digit < 0 || digit >= base || ++digits > maxDigits)
                return false;

            code = code * base + digit;
        }

        if (p >= end || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++p; // the ';'
        return true;
    }

    [[nodiscard]] bool skipQuotedValue() noexcept
    {
        const char quote = *p++;

        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (p >= end)
            return false;

        ++p;
        return true;
    }

    // '<' name (space+ name space* '=' space* quoted)* space* ('>' | "/>")
    [[nodiscard]] bool scanStartTag (bool& selfClosing)
    {
        ++p;

        if (! skipName())
            return false;

        attributeNames.clear();

        for (;;)
        {
            const auto* beforeSpace = p;
            skipSpaces();

            if (p >= end)
                return false;

            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return namesAreUnique();
            }

            if (*p == '/')
            {
                if (p + 1 >= end || p[1] != '>')
                    return false;

                p += 2;
                selfClosing = true;
                return namesAreUnique();
            }

            const auto* nameStart = p;

            if (p == beforeSpace || ! skipName())
                return false;

            attributeNames.emplace_back (nameStart, static_cast<std::size_t> (p - nameStart));

            // A value tree decodes a "base64:" attribute into a block of whatever size its
            // text claims, under another attribute's name; no file written here has one.
            if (attributeNames.back().substr (0, 7) == "base64:")
                return false;

            skipSpaces();

            if (p >= end || *p != '=')
                return false;

            ++p;
            skipSpaces();

            if (p >= end || (*p != '"' && *p != '\''))
                return false;

            if (! skipQuotedValue())
                return false;
        }
    }

    const char* p;
    const char* end;
    std::vector<std::string_view> attributeNames; // of the tag being scanned
};
} // namespace

bool isXmlTextSafeToParse (const char* text, std::size_t size, int maxDepth) noexcept
{
    if (text == nullptr || size == 0 || size > static_cast<std::size_t> (INT_MAX))
        return false;

    // Zero bytes would cut the text short and ill-formed UTF-8 would be read as other
    // characters than the scan sees; both mean the data is not one of our text files.
    if (std::memchr (text, 0, size) != nullptr || ! isWellFormedUtf8 (text, size))
        return false;

    try
    {
        return XmlScanner (text, size).scan (maxDepth);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, std::size_t size, std::size_t maxBytes)
{
    if (data == nullptr || size > maxBytes)
        return nullptr;

    const auto* text = static_cast<const char*> (data);

    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        size -= 3;
    }

    if (! isXmlTextSafeToParse (text, size))
        return nullptr;

    // Parsed from a string, never from a file: the parser then has no way to open other files
    // (external entities) on the text's behalf.
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, static_cast<int> (size)));
}

std::unique_ptr<juce::XmlElement> readUntrustedXmlFile (const juce::File& file, std::size_t maxBytes)
{
    // Only regular files: opening a FIFO would wait for a writer that never comes.
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file)
        || file.getSize() > static_cast<juce::int64> (maxBytes))
        return nullptr;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return nullptr;

    // Read one byte past the limit so that a file that grew since the size check is refused.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, static_cast<::ssize_t> (maxBytes + 1));

    if (in.getStatus().failed() || data.getSize() > maxBytes)
        return nullptr;

    return parseUntrustedXml (data.getData(), data.getSize(), maxBytes);
}

namespace
{
// The framework writes a carriage return inside text as it is, and its parser reads one, alone
// or before a line feed, as a line feed: text a file keeps from elsewhere (the start file keeps
// what it does not know) would change at every write. Such text is written as it reads back.
void writeLineEndsAsTheyReadBack (juce::XmlElement& element)
{
    if (element.isTextElement())
        element.setText (element.getText().replace ("\r\n", "\n").replace ("\r", "\n"));

    for (auto* child : element.getChildIterator())
        writeLineEndsAsTheyReadBack (*child);
}
} // namespace

bool writeXmlFileAtomically (const juce::XmlElement& xml, const juce::File& target)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    juce::XmlElement written (xml);
    writeLineEndsAsTheyReadBack (written);

    return writeFileAtomically (target, [&written] (juce::OutputStream& out)
    {
        written.writeTo (out);
        return true; // the stream's status tells whether every byte was written
    });
}
} // namespace velmor
