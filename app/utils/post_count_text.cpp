/*
 * Shortens a count with integer arithmetic, adding half a unit before each division to round half
 * up.
 */
#include "post_count_text.h"

namespace orvat {

QString postCountText(qint64 count)
{
    constexpr qint64 unit = 10000;
    const QString suffix = QStringLiteral("万");
    if (count < unit)
        return QString::number(count);
    // 99999 gives (999990 + 5000) / 10000 = 100 tenths, hence "10.0万".
    if (count < 10 * unit) {
        // Tenths in integers: a double would round 1.15 down.
        const qint64 tenths = (count * 10 + unit / 2) / unit;
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) +
               suffix;
    }
    return QString::number((count + unit / 2) / unit) + suffix;
}

} // namespace orvat
