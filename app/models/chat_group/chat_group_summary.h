#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One face of a group's composite avatar.
struct ChatGroupAvatarMember
{
    qint64 userId = 0;
    QString nickname = QStringLiteral("群成员");
    QString avatarUrl;

    static ChatGroupAvatarMember fromJson(const Json &object);

    friend bool operator==(const ChatGroupAvatarMember &, const ChatGroupAvatarMember &) = default;
};

// One entry of a group list (my groups, recommendations, search results),
// decoded leniently.
struct ChatGroupSummary
{
    // At most this many faces are kept for the composite avatar.
    static constexpr int kMaxAvatarMembers = 9;

    qint64 id = 0;
    QString name = QStringLiteral("社群");
    QString status = QStringLiteral("active");
    qint64 memberCount = 0;
    QString viewerRole = QStringLiteral("member");
    QString membershipStatus = QStringLiteral("active");
    QString avatarUrl;
    std::optional<QString> providerGroupId;
    QList<ChatGroupAvatarMember> avatarMembers;
    bool muteNotifications = false;
    std::optional<QDateTime> joinedAt;
    QString joinPolicy = QStringLiteral("open");
    // 0 (or less) means no limit.
    qint64 memberLimit = 0;

    // `status` from `group_status`, then `status`; the role from `my_role`,
    // then `role`; the membership from `my_status`, then
    // `membership_status`, then `status`. `mute_notifications` is true only
    // for true or 1.
    static ChatGroupSummary fromJson(const Json &object);

    bool isJoined() const;
    bool isJoinApplicationPending() const;
    // Active, not joined nor pending, a known join policy and room left.
    bool canRequestJoin() const;

    friend bool operator==(const ChatGroupSummary &, const ChatGroupSummary &) = default;
};

} // namespace orvat
