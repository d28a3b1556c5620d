/*
 * Turns a post's time, text and type into the short strings the collection tiles show, with no
 * state kept beyond one compiled pattern.
 */
#include "mine_collection_labels.h"

#include <QRegularExpression>

namespace orvat {

QString mineCollectionTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at || !at->isValid())
        return QStringLiteral("刚刚");
    const QDateTime local = at->toLocalTime();
    const qint64 seconds = local.secsTo(now);
    // Each limit is exclusive and the division drops the remainder: 3599 seconds give 59 minutes,
    // 3600 give 1 hour. A negative difference skips the block and ends at the date.
    if (seconds >= 0) {
        if (seconds < 60)
            return QStringLiteral("刚刚");
        if (seconds < 3600)
            return QString::number(seconds / 60) + QStringLiteral(" 分钟前");
        if (seconds < 86400)
            return QString::number(seconds / 3600) + QStringLiteral(" 小时前");
        if (seconds < 7 * 86400)
            return QString::number(seconds / 86400) + QStringLiteral(" 天前");
    }
    return local.toString(QStringLiteral("MM-dd"));
}

QString minePostSummary(const FeedPost &post)
{
    // `\s` matches line breaks too, so blank lines between two paragraphs fall into one match and
    // leave a single space.
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    const QString source = post.content.isEmpty() ? post.contentPreview : post.content;
    return source.trimmed().replace(breaks, QStringLiteral(" "));
}

QString minePostTypeLabel(const QString &postType)
{
    if (postType == QLatin1String("creator"))
        return QStringLiteral("创作");
    if (postType == QLatin1String("community"))
        return QStringLiteral("社区");
    return QStringLiteral("日常");
}

} // namespace orvat
