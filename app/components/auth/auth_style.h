#pragma once

#include <QColor>
#include <QFont>

namespace orvat {

// A text style of the signed-out pages, which also set letter spacing.
struct AuthTextStyle
{
    int pixelSize = 17;
    int weight = 400;
    QColor color = Qt::black;
    qreal letterSpacing = 0; // in pixels
    qreal height = 0;        // line height as a multiple of the size; 0: the font's own

    QFont font() const;
    // The line height in pixels, or the font's own.
    int lineHeight() const;
};

// The look every signed-out page shares.
namespace AuthStyle {

inline constexpr QColor accent{0x3A, 0x7D, 0x5C};
inline constexpr QColor accentDark{0x2D, 0x5A, 0x3F};
inline constexpr QColor line{0xEB, 0xEA, 0xE6};
inline constexpr QColor text{0x1C, 0x1F, 0x1B};
inline constexpr QColor hint{0xAE, 0xAE, 0xB2};
inline constexpr QColor headingGrey{0x8E, 0x8E, 0x93};
inline constexpr QColor loginHeadingGrey{0x98, 0x99, 0x9E};
inline constexpr QColor agreementUnticked{0xD8, 0xD8, 0xDA};
inline constexpr QColor loginAgreementUntickedText{0xC7, 0xC7, 0xCC};

// Black, 34, weight 800, letter spacing -0.7, line height 1.1.
AuthTextStyle defaultTitle();
// #8E8E93, 17.
AuthTextStyle defaultHeading();

} // namespace AuthStyle

} // namespace orvat
