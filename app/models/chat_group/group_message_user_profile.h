#pragma once

#include "framework/json/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace orvat {

// A sender's role inside one group.
enum class GroupMessageRole { owner, admin, member };

// "owner", "admin" or "member" after trimming, matched exactly (so "Owner"
// is no role); anything else, and nothing, is none.
std::optional<GroupMessageRole> tryParseGroupMessageRole(const std::optional<QString> &value);
// The wire text of `role`.
QString groupMessageRoleApiValue(GroupMessageRole role);

// How one IM user appears inside one group's chat.
struct GroupMessageUserProfile
{
    QString imUserId;
    QString displayName;
    QString avatarUrl;
    std::optional<GroupMessageRole> role;
    // Name and avatar follow the profile version, the role the membership
    // version: a newer copy of one does not speak for the other.
    qint64 profileVersion = 0;
    qint64 membershipVersion = 0;

    static GroupMessageUserProfile fromJson(const Json &object);

    friend bool operator==(const GroupMessageUserProfile &,
                           const GroupMessageUserProfile &) = default;
};

// The answer to one batch of profile lookups.
struct GroupMessageProfilesResolution
{
    QList<GroupMessageUserProfile> profiles; // none with a blank IM user id
    QSet<QString> unresolvedImUserIds;       // trimmed, none blank

    static GroupMessageProfilesResolution fromJson(const Json &object);
    // No profiles and no unresolved ids: the answer when nothing was asked.
    static const GroupMessageProfilesResolution &empty();

    // A later duplicate wins.
    QHash<QString, GroupMessageUserProfile> profilesByImUserId() const;

    friend bool operator==(const GroupMessageProfilesResolution &,
                           const GroupMessageProfilesResolution &) = default;
};

} // namespace orvat
