/*
 * Divides the widget's font size in pixels by the body text size: a 21 px font over a 14 px body
 * gives 1.5.
 */
#include "home_text_scale.h"

#include "app/constants/orvat_text_styles.h"

#include <QFontInfo>
#include <QWidget>

namespace orvat {

double homeTextScale(const QWidget *context)
{
    if (!context)
        return 1.0;
    const QFont font = context->font();
    // A font set in points has a pixelSize() of -1, so QFontInfo resolves it to pixels.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (size <= 0)
        return 1.0;
    return size / OrvatTextStyles::bodyMedium.pixelSize;
}

} // namespace orvat
