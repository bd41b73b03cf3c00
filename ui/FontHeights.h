// The editor's text sizes as the font heights makeFont takes (a font height, not a point
// size): each design size times 1.2109375, the editor faces' line height per unit of size,
// written out as the constants the editor is drawn with. Every text height of the editor
// comes from here; a size that is drawn scaled is multiplied where it is drawn.
#pragma once

namespace velmor::ui::fontHeight
{
inline constexpr float size9_5 = 11.503906f;   // 9.5 × 1.2109375
inline constexpr float size10_5 = 12.714844f;  // 10.5 × 1.2109375
inline constexpr float size11 = 13.3203125f;   // 11 × 1.2109375
inline constexpr float size11_5 = 13.925781f;  // 11.5 × 1.2109375
inline constexpr float size12 = 14.53125f;     // 12 × 1.2109375
inline constexpr float size12_5 = 15.136719f;  // 12.5 × 1.2109375
inline constexpr float size13 = 15.742188f;    // 13 × 1.2109375, rounded to six decimals: one float step above the product
inline constexpr float size14 = 16.953125f;    // 14 × 1.2109375
inline constexpr float size15 = 18.164063f;    // 15 × 1.2109375
inline constexpr float size19 = 23.007813f;    // 19 × 1.2109375
inline constexpr float size20 = 24.21875f;     // 20 × 1.2109375
inline constexpr float size26 = 31.484375f;    // 26 × 1.2109375
inline constexpr float size34 = 41.171875f;    // 34 × 1.2109375
inline constexpr float size46 = 55.703125f;    // 46 × 1.2109375
} // namespace velmor::ui::fontHeight
