#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// A tag on another user's profile; only its name is shown.
struct PublicUserTag
{
    QString name;

    static PublicUserTag fromJson(const Json &data);

    friend bool operator==(const PublicUserTag &, const PublicUserTag &) = default;
};

// How the viewer and the profile's user know each other.
struct PublicUserRelationship
{
    // "self", "friend", "shared_group" or "none"; other values read as "none".
    QString state = QStringLiteral("none");
    QString sourceLabel;

    bool isFriend() const { return state == QLatin1String("friend"); }
    bool isSelf() const { return state == QLatin1String("self"); }

    static PublicUserRelationship fromJson(const Json &data);

    friend bool operator==(const PublicUserRelationship &,
                           const PublicUserRelationship &) = default;
};

// Whether a private chat with the user can start, and with whom.
struct PublicUserDirectChat
{
    bool canStart = false;
    // The peer's IM user id (the one-to-one conversation's id), trimmed.
    std::optional<QString> imUserId;

    static PublicUserDirectChat fromJson(const Json &data);

    friend bool operator==(const PublicUserDirectChat &, const PublicUserDirectChat &) = default;
};

// Another user's public profile as GET /users/{id}/profile answers it. The
// user's public number is read and dropped: no screen shows it.
struct PublicUserProfile
{
    QList<PublicUserTag> tags;
    qint64 id = 0;
    QString nickname = QStringLiteral("Sorv 用户");
    QString bio;
    // What the friend-candidate search finds this user by.
    QString publicUserCode;
    QString avatarUrl;
    // Only a positive id.
    std::optional<qint64> creatorId;
    qint64 postCount = 0;
    qint64 publicGroupCount = 0;
    PublicUserRelationship relationship;
    PublicUserDirectChat directChat;
    CursorPage<FeedPost> recentPosts;

    // Lenient field by field, but `relationship`, `direct_chat` and
    // `recent_posts` must be objects, else FormatException
    // ("响应 data 必须是 JSON 对象").
    static PublicUserProfile fromJson(const Json &data);

    friend bool operator==(const PublicUserProfile &, const PublicUserProfile &) = default;
};

} // namespace orvat
