#include "wan_count.h"

namespace orvat {

QString wanCount(qint64 count)
{
    constexpr qint64 unit = 10000;
    if (count < unit)
        return QString::number(count);
    // Tenths in integers: a double would round 1.15 down.
    const qint64 tenths = (count * 10 + unit / 2) / unit;
    QString shown = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        shown += QLatin1Char('.') + QString::number(tenths % 10);
    return shown + QStringLiteral("万");
}

} // namespace orvat
