#include "orvat_text_styles.h"

namespace orvat {

QStringList orvatFontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
            QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("sans-serif")};
}

QFont orvatFont(qreal pixelSize, int weight)
{
    QFont font;
    font.setFamilies(orvatFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    // Fractional sizes come from text scaling; QFont takes whole pixels, and a
    // rounded size keeps glyphs on the pixel grid.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont OrvatTextStyle::font(qreal textScale) const
{
    return orvatFont(pixelSize * textScale, weight);
}

} // namespace orvat
