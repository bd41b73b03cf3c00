// Safe reading and writing of the XML files and chunks that hold sounds: preset files, the
// start file and stored processor state are outside input. The framework's parser recurses
// once per nested element and runs out of stack on deeply nested text, and loops for ever on a
// processing instruction inside an element; a value tree built from the parsed text allocates
// whatever its binary ("base64:") attributes claim. So every untrusted text is checked here
// (size, encoding, nesting depth, no DTD, processing instructions only before the root, no
// binary attributes) before it reaches the parser. Writes go through a hidden temporary file
// that replaces the target in one rename, so a crash never leaves a half-written file behind.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace velmor
{
/** Largest XML text accepted from a file or a stored chunk (256 KiB). */
constexpr std::size_t maxStoredXmlBytes = 0x40000;

/** Deepest element nesting accepted; the files written here are at most 4 levels deep. */
constexpr int maxXmlNestingDepth = 32;

/** True when the bytes are well-formed UTF-8 without zero bytes, hold no DTD, no processing
    instruction after the root's start tag and no attribute whose name starts with "base64:",
    every tag and comment is closed, no tag repeats an attribute name and elements nest at
    most maxDepth deep: text that the parser can take safely and that reads one way only. */
[[nodiscard]] bool isXmlTextSafeToParse (const char* text, std::size_t size,
                                         int maxDepth = maxXmlNestingDepth) noexcept;

/** Parses untrusted XML bytes (an optional UTF-8 byte-order mark is skipped). Returns null for
    text longer than maxBytes, text that fails isXmlTextSafeToParse, or a parse failure. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* data, std::size_t size,
                                                                   std::size_t maxBytes = maxStoredXmlBytes);

/** Reads and parses an untrusted XML file. Returns null for an empty path, anything but a
    regular file (a folder, a FIFO, a device), a missing or unreadable file, a file larger
    than maxBytes, or text parseUntrustedXml refuses. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> readUntrustedXmlFile (const juce::File& file,
                                                                      std::size_t maxBytes = maxStoredXmlBytes);

/** Writes the element in the framework's default text format through writeFileAtomically,
    with line ends inside text as the parser reads them back (a carriage return as a line
    feed), so that what is read back writes the same bytes again. Returns true when the target
    holds the new text; on failure (also for a target that is not a regular file) the target is
    left as it was. */
[[nodiscard]] bool writeXmlFileAtomically (const juce::XmlElement& xml, const juce::File& target);
} // namespace velmor
