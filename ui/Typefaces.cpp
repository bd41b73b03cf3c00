#include "ui/Typefaces.h"

#include "VelmorFonts.h"

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace velmor::ui
{

namespace
{
// The process-wide slot: every editor of every plug-in instance shares one set while any of
// them holds it.
struct TypefaceSlot
{
    juce::SpinLock lock;
    std::weak_ptr<Typefaces> set;
};

TypefaceSlot& slot()
{
    static TypefaceSlot instance;
    return instance;
}

// The framework's FreeType path (7.0.5) dereferences a face FreeType could not open, so bytes
// are tried here first; FreeType keeps no state of the trial.
bool readableFont (const void* data, size_t size)
{
#if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool readable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data),
                                              static_cast<FT_Long> (size), 0, &face) == 0
                          && face->num_charmaps > 0;
    if (face != nullptr)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return readable;
#else
    return data != nullptr && size > 0;
#endif
}
} // namespace

Typefaces::Typefaces()
    : regular (loadEmbeddedTypeface (VelmorFonts::InterRegular_ttf, VelmorFonts::InterRegular_ttfSize)),
      medium (loadEmbeddedTypeface (VelmorFonts::InterMedium_ttf, VelmorFonts::InterMedium_ttfSize)),
      light (loadEmbeddedTypeface (VelmorFonts::InterDisplayLight_ttf, VelmorFonts::InterDisplayLight_ttfSize)),
      logo (loadEmbeddedTypeface (VelmorFonts::JosefinSansLight_ttf, VelmorFonts::JosefinSansLight_ttfSize)),
      regularTabular (loadEmbeddedTypeface (VelmorFonts::InterRegularTabular_ttf, VelmorFonts::InterRegularTabular_ttfSize)),
      mediumTabular (loadEmbeddedTypeface (VelmorFonts::InterMediumTabular_ttf, VelmorFonts::InterMediumTabular_ttfSize)),
      lightTabular (loadEmbeddedTypeface (VelmorFonts::InterDisplayLightTabular_ttf, VelmorFonts::InterDisplayLightTabular_ttfSize))
{
}

std::shared_ptr<Typefaces> Typefaces::getShared()
{
    auto& s = slot();
    const juce::SpinLock::ScopedLockType held (s.lock);

    if (auto live = s.set.lock())
        return live;

    auto made = std::make_shared<Typefaces>();
    s.set = made;
    return made;
}

juce::Typeface::Ptr Typefaces::getFace (FontFace face, bool tabular) const
{
    switch (face)
    {
        case FontFace::medium: return tabular ? mediumTabular : medium;
        case FontFace::light:  return tabular ? lightTabular : light;
        case FontFace::regular:
        default:               return tabular ? regularTabular : regular;
    }
}

juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || ! readableFont (data, size))
        return {};
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    // A typeface without a name cannot carry a juce::Font.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};
    return typeface;
}

juce::Font makeFont (float height, FontFace face, float extraKerning, bool tabular)
{
    const auto typeface = Typefaces::getShared()->getFace (face, tabular);
    // Set in place: the font is not shared yet, so neither setter copies its internals.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

} // namespace velmor::ui
