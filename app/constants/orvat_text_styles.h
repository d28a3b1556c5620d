#pragma once

#include "orvat_colors.h"

#include <QFont>
#include <QStringList>

namespace orvat {

// One text style: size in device-independent pixels, CSS-like weight (100 to
// 900), colour and line height as a multiple of the size (0: the font's own).
struct OrvatTextStyle
{
    int pixelSize;
    int weight;
    QColor color;
    qreal height = 0;

    // The font at `textScale` times the size, in the app's families.
    QFont font(qreal textScale = 1.0) const;
    // The line height in pixels at `textScale`, or 0 when the font decides.
    qreal lineHeight(qreal textScale = 1.0) const { return height * pixelSize * textScale; }
    OrvatTextStyle withColor(QColor c) const { return {pixelSize, weight, c, height}; }
    OrvatTextStyle withWeight(int w) const { return {pixelSize, w, color, height}; }
    OrvatTextStyle withPixelSize(int s) const { return {s, weight, color, height}; }
};

// Simplified Chinese everywhere: Noto Sans CJK SC first, so Latin and Chinese
// glyphs share one design, then generic fallbacks.
QStringList orvatFontFamilies();
// A font of the app's families at `pixelSize` and `weight`.
QFont orvatFont(qreal pixelSize, int weight = 400);

namespace OrvatTextStyles {

inline constexpr OrvatTextStyle displayLarge{32, 700, OrvatColors::text, 1.1};
inline constexpr OrvatTextStyle headlineMedium{28, 800, OrvatColors::text};
inline constexpr OrvatTextStyle titleLarge{18, 600, OrvatColors::text};
inline constexpr OrvatTextStyle titleMedium{17, 600, OrvatColors::text};
inline constexpr OrvatTextStyle bodyLarge{16, 500, OrvatColors::text};
inline constexpr OrvatTextStyle bodyMedium{14, 400, OrvatColors::text, 1.4};
inline constexpr OrvatTextStyle bodySmall{13, 400, OrvatColors::secondaryText, 1.4};
inline constexpr OrvatTextStyle labelLarge{17, 600, OrvatColors::surface};
inline constexpr OrvatTextStyle labelMedium{14, 500, OrvatColors::brand};
inline constexpr OrvatTextStyle labelSmall{11, 500, OrvatColors::secondaryText};

} // namespace OrvatTextStyles

} // namespace orvat
