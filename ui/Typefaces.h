// The editor's four embedded typefaces, shared by every editor in the process, and makeFont,
// the one factory through which every text of the editor gets its font.
#pragma once

#include "ui/FontHeights.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace velmor::ui
{

// Which face makeFont sets. Any value other than medium and light gives the regular face; the
// logo face is reached only through Typefaces::logo.
enum FontFace : int
{
    regular = 0,
    medium = 1,
    light = 2
};

// One set of typefaces loaded from the fonts embedded in the program. The set lives while any
// holder keeps its shared pointer; the process-wide slot keeps only a weak reference, so the
// set is rebuilt by the next getShared after the last holder let go.
class Typefaces
{
public:
    Typefaces();

    // The live set, made on first use and again once the last holder has released it.
    [[nodiscard]] static std::shared_ptr<Typefaces> getShared();

    // medium, light, anything else regular. With tabular set, the variant whose figures all
    // share one advance.
    [[nodiscard]] juce::Typeface::Ptr getFace (FontFace face, bool tabular = false) const;

    juce::Typeface::Ptr regular;   // Inter Regular: body text
    juce::Typeface::Ptr medium;    // Inter Medium: titles, captions, tabs, buttons
    juce::Typeface::Ptr light;     // Inter Display Light: large numbers
    juce::Typeface::Ptr logo;      // Josefin Sans Light: the wordmark only

    // The three Inter faces with tabular figures mapped in.
    juce::Typeface::Ptr regularTabular;
    juce::Typeface::Ptr mediumTabular;
    juce::Typeface::Ptr lightTabular;
};

// A typeface made from font file bytes in memory; null when the bytes are not a font.
[[nodiscard]] juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, size_t size);

// A font of the shared set at the given font height (not a point size) and extra kerning,
// with tabular figures when asked. Loads nothing: cheap enough for paint routines.
[[nodiscard]] juce::Font makeFont (float height, FontFace face = regular,
                                   float extraKerning = 0.0f, bool tabular = false);

} // namespace velmor::ui
