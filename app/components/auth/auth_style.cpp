/*
 * Turns a text style into a font and a pixel line height, and supplies the two default styles.
 */
#include "auth_style.h"

#include "app/constants/orvat_text_styles.h"

#include <QFontMetrics>
#include <cmath>

namespace orvat {

QFont AuthTextStyle::font() const
{
    QFont f = orvatFont(pixelSize, weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

int AuthTextStyle::lineHeight() const
{
    // Rounded up to whole pixels: 34 at 1.1 is 37.4, which gives 38.
    if (height > 0)
        return int(std::ceil(height * pixelSize));
    return QFontMetrics(font()).height();
}

namespace AuthStyle {

AuthTextStyle defaultTitle()
{
    return {34, 800, Qt::black, -0.7, 1.1};
}

AuthTextStyle defaultHeading()
{
    return {17, 400, headingGrey, 0, 0};
}

} // namespace AuthStyle

} // namespace orvat
