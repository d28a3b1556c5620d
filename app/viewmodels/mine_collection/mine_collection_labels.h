#pragma once

#include "app/models/post/feed_post.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// How long ago, as the collection tiles say it: "刚刚" (also for no time),
// whole minutes " 分钟前", hours " 小时前", days " 天前" below 7 days; from 7
// days, and for a time ahead of `now`, the local date as "MM-dd".
QString mineCollectionTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now);

// A post card's summary: the content, else its preview, trimmed, each run of
// line breaks with the spaces around it made one space.
QString minePostSummary(const FeedPost &post);

// The pill of a post's type: "创作", "社区", else "日常".
QString minePostTypeLabel(const QString &postType);

} // namespace orvat
