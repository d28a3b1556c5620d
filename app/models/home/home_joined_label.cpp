/*
 * Turns a post's publication time and the current time into a short age label.
 */
#include "home_joined_label.h"

#include "framework/time/iso_date_time.h"

namespace orvat {

QString homeJoinedLabel(const std::optional<QString> &publishedAt, const QDateTime &now)
{
    const QString justNow = QStringLiteral("刚刚发布");
    if (!publishedAt)
        return justNow;
    const std::optional<QDateTime> published = IsoDateTime::parse(*publishedAt);
    if (!published)
        return justNow;
    const qint64 seconds = published->secsTo(now);
    if (seconds < 60)
        return justNow;
    // Integer division rounds down from here on: 3599 seconds read as 59 minutes, 7199 as 1 hour
    // and 172799 as 1 day.
    if (seconds < 3600)
        return QStringLiteral("%1分钟前").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1小时前").arg(seconds / 3600);
    return QStringLiteral("%1天前").arg(seconds / 86400);
}

} // namespace orvat
