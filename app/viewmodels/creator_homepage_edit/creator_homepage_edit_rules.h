#pragma once

#include "app/models/creator/creator_homepage.h"
#include "app/models/post/feed_post.h"

#include <QList>
#include <QString>

namespace orvat {

inline constexpr int kMaxCreatorFeaturedWorks = 3;
inline constexpr int kMaxCreatorHomepageIntro = 200;
inline constexpr int kCreatorWorkTitleLength = 40;

// What a work is called in the homepage editors: the title, else the
// content, else its preview, trimmed; past 40 characters cut to 40 and "…".
QString creatorWorkTitle(const FeedPost &post);
// The draft entry a picked post becomes.
CreatorFeaturedWork creatorFeaturedWorkOf(const FeedPost &post);

// "播放 1.2万  •  点赞 30".
QString creatorWorkStatsLine(qint64 views, qint64 likes);

// The date part of a timestamp in local time ("2024-03-05"); "--" when it
// cannot be read.
QString creatorHomepageDate(const QString &timestamp);

// The homepage editor's draft against what the service holds: the intro
// compared exactly, the works by id in order.
bool creatorHomepageDirty(const QString &intro, const QString &baselineIntro,
                          const QList<qint64> &draftIds, const QList<qint64> &baselineIds);

// Moves the entry at `from` to `to` (both in range); a no-op otherwise.
template <typename T> bool moveWithin(QList<T> &list, int from, int to)
{
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to)
        return false;
    list.move(from, to);
    return true;
}

} // namespace orvat
