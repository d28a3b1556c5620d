#include "compact_count.h"

namespace orvat {

namespace {

// Whole and tenths in integers: a double would turn 1.15 into 1.1.
QString inUnits(qint64 count, qint64 unit, const QString &suffix)
{
    qint64 whole = count / unit;
    qint64 tenths = ((count % unit) * 10 + unit / 2) / unit;
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return QString::number(whole) + QLatin1Char('.') + QString::number(tenths) + suffix;
}

} // namespace

QString compactCount(qint64 count)
{
    if (count >= 10000)
        return inUnits(count, 10000, QStringLiteral("万"));
    if (count >= 1000)
        return inUnits(count, 1000, QStringLiteral("k"));
    return QString::number(count);
}

} // namespace orvat
