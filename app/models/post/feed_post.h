#pragma once

#include "content_topic.h"
#include "feed_author.h"
#include "feed_community.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// A post as the lists and the detail page show it.
struct FeedPost
{
    qint64 id = 0;
    // "personal" (动态) or "creator" (作品).
    QString postType = QStringLiteral("personal");
    FeedAuthor author;
    QString title;
    QString contentPreview;
    QString content;
    QString coverUrl;
    // Trimmed, none empty.
    QStringList assetUrls;
    qint64 assetCount = 0;
    // Valid topics only, in the service's order.
    QList<ContentTopic> topics;
    std::optional<FeedCommunity> community;
    std::optional<qint64> creatorId;
    std::optional<QString> locationText;
    bool showLocation = false;
    std::optional<QDateTime> publishedAt;
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    // The viewer's flags; the service sends the first two inside "viewer".
    bool isLiked = false;
    bool isBookmarked = false;
    bool isFollowing = false;

    // Interactions are the only thing the client changes on a post; an empty
    // member keeps the current value.
    struct Changes
    {
        std::optional<qint64> likeCount;
        std::optional<qint64> commentCount;
        std::optional<bool> isLiked;
        std::optional<bool> isBookmarked;
        std::optional<bool> isFollowing;
    };

    // Never throws: mistyped fields keep their defaults.
    static FeedPost fromJson(const Json &data);

    FeedPost copyWith(const Changes &changes) const;

    friend bool operator==(const FeedPost &, const FeedPost &) = default;
};

} // namespace orvat
