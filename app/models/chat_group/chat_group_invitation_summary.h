#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// An invitation into a group, as the invitee or the inviter sees it.
struct ChatGroupInvitationSummary
{
    qint64 id = 0;
    qint64 chatGroupId = 0;
    QString chatGroupName = QStringLiteral("群聊邀请");
    QString counterpartNickname = QStringLiteral("Sorv 用户");
    QString counterpartAvatarUrl;
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    qint64 inviterUserId = 0;
    qint64 inviteeUserId = 0;
    // Sent without an `application_id`.
    bool isLegacyInvitation = true;

    // Keys fall back along their chains (`id`, `invitation_id`,
    // `application_id`; `chat_group_id`, `group.id`; ...).
    static ChatGroupInvitationSummary fromJson(const Json &object);

    // Only pending invitations of the older kind can be withdrawn.
    bool canCancelLegacy() const;

    friend bool operator==(const ChatGroupInvitationSummary &,
                           const ChatGroupInvitationSummary &) = default;
};

} // namespace orvat
