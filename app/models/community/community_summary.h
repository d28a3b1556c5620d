#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// The creator a community belongs to.
struct CommunityCreator
{
    qint64 id = 0;
    QString displayName = QStringLiteral("UP 主");

    static CommunityCreator fromJson(const Json &object);

    friend bool operator==(const CommunityCreator &, const CommunityCreator &) = default;
};

// The signed-in user's relation to a community. The service's `can_comment`
// and `can_leave` are not kept.
struct CommunityViewer
{
    bool isJoined = false;
    // "owner" marks the community's owner.
    QString role = QStringLiteral("member");
    bool canPost = false;
    // May moderate the community's posts.
    bool canManageContent = false;

    static CommunityViewer fromJson(const Json &object);

    // Membership is what decides posting: joining grants it, leaving takes it.
    CommunityViewer copyWith(bool joined) const;

    friend bool operator==(const CommunityViewer &, const CommunityViewer &) = default;
};

// A community as every list, card and the community page show it.
struct CommunitySummary
{
    qint64 id = 0;
    QString name = QStringLiteral("社区");
    QString description;
    QString coverUrl;
    qint64 memberCount = 0;
    qint64 postCount = 0;
    // Sent back in "If-Match" when the community is updated.
    qint64 version = 0;
    CommunityCreator creator;
    CommunityViewer viewer;

    // Only membership changes a community on the client; an empty member
    // keeps the current value.
    struct Changes
    {
        std::optional<qint64> memberCount;
        std::optional<CommunityViewer> viewer;
    };

    // Never throws: mistyped fields keep their defaults, a `creator` or
    // `viewer` that is no object reads as an empty one.
    static CommunitySummary fromJson(const Json &object);

    CommunitySummary copyWith(const Changes &changes) const;

    friend bool operator==(const CommunitySummary &, const CommunitySummary &) = default;
};

} // namespace orvat
