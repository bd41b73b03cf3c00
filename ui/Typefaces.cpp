#include "ui/Typefaces.h"

#include "VelmorFonts.h"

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
    if (data == nullptr || size == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, size);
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
