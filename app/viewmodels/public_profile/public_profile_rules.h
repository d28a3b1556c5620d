#pragma once

#include "app/models/post/feed_post.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <optional>

namespace orvat {

// How long ago a post appeared, in the displayed local zone: "刚刚" under a
// minute (and for the future), then "N分钟前", "N小时前", "N天前" under seven
// days, else "M月D日"; empty without a time.
QString publicProfileTimeLabel(const std::optional<QDateTime> &published, const QDateTime &now);

// A post card's first line: the trimmed title, else a short text made from
// the content (or its preview), at most 32 characters and "…".
QString publicProfilePostTitle(const FeedPost &post);
// The second text: the trimmed content preview, else the trimmed content.
QString publicProfilePostSummary(const FeedPost &post);

// The error view's text for a failed profile read.
QString publicProfileErrorText(const std::exception_ptr &error);

// Where a creator's profile hands over to: the creator homepage, naming the
// profile's user when the page was opened from a chat.
QString publicProfileCreatorLocation(qint64 creatorId, qint64 userId, bool fromChat);

} // namespace orvat
