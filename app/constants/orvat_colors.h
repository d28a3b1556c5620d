#pragma once

#include <QColor>

// The palette every screen shares. All colours are opaque.
namespace orvat::OrvatColors {

inline constexpr QColor brand{0x1E, 0x5E, 0x44}; // primary seed, selection, focus
inline constexpr QColor secondary{0x2C, 0x8F, 0xA3};
inline constexpr QColor surface{0xFF, 0xFF, 0xFF};       // cards, bars, sheets
inline constexpr QColor text{0x1C, 0x1F, 0x1B};          // text on surface
inline constexpr QColor secondaryText{0x6C, 0x72, 0x6E}; // secondary text, inactive
inline constexpr QColor outline{0xEB, 0xEA, 0xE6};       // outlines, dividers, borders
inline constexpr QColor pageBackground{0xFA, 0xF9, 0xF6};
inline constexpr QColor brandTint{0xE8, 0xF2, 0xED}; // light brand tint
inline constexpr QColor error{0xEF, 0x44, 0x44};
inline constexpr QColor destructive{0xDB, 0x26, 0x26}; // destructive accent of dialogs and toasts
inline constexpr QColor accentGreen{0x3A, 0x7D, 0x5C}; // signed-out pages

// `color` with its alpha set to `opacity` (0 to 1).
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Linear blend from `from` (t = 0) to `to` (t = 1), alpha included.
QColor lerp(const QColor &from, const QColor &to, qreal t);

} // namespace orvat::OrvatColors
