/*
 * Picks the largest unit that fits, each derived from the smaller by integer division, so parts
 * are dropped: 7199 seconds are 119 minutes and read as 1 hour.
 */
#include "post_time_label.h"

namespace orvat {

QString postTimeLabel(const QDateTime &at, const QDateTime &now)
{
    if (!at.isValid() || !now.isValid())
        return QStringLiteral("刚刚");
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("刚刚");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("小时前");
    return QString::number(hours / 24) + QStringLiteral("天前");
}

} // namespace orvat
