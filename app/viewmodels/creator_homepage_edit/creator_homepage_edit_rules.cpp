/*
 * Pure helpers for the homepage editors: they shape a post into a featured entry, format counts
 * and dates for display, and compare a draft with its baseline. They hold no state.
 */
#include "creator_homepage_edit_rules.h"

#include "app/utils/wan_count.h"

#include <QDateTime>

namespace orvat {

QString creatorWorkTitle(const FeedPost &post)
{
    QString title = post.title.trimmed();
    if (title.isEmpty())
        title = (post.content.isEmpty() ? post.contentPreview : post.content).trimmed();
    // A 41-character title becomes its first 40 and the ellipsis; one of exactly 40 stays whole.
    if (title.size() > kCreatorWorkTitleLength)
        title = title.left(kCreatorWorkTitleLength) + QStringLiteral("…");
    return title;
}

CreatorFeaturedWork creatorFeaturedWorkOf(const FeedPost &post)
{
    return {post.id, creatorWorkTitle(post), post.coverUrl, post.viewCount, post.likeCount};
}

QString creatorWorkStatsLine(qint64 views, qint64 likes)
{
    return QStringLiteral("播放 ") + wanCount(views) + QStringLiteral("  •  点赞 ") +
           wanCount(likes);
}

QString creatorHomepageDate(const QString &timestamp)
{
    const QDateTime parsed = QDateTime::fromString(timestamp.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return QStringLiteral("--");
    // The local day can differ from the written one: 2024-03-05T20:00:00Z shows as 2024-03-06 at
    // UTC+8.
    return parsed.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool creatorHomepageDirty(const QString &intro, const QString &baselineIntro,
                          const QList<qint64> &draftIds, const QList<qint64> &baselineIds)
{
    return intro != baselineIntro || draftIds != baselineIds;
}

} // namespace orvat
