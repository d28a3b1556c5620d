#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One chat group as the group detail endpoints return it, decoded leniently
// (missing or mistyped fields take their defaults).
struct ChatGroupDetail
{
    qint64 id = 0;
    QString name = QStringLiteral("社群");
    QString description;
    QString status = QStringLiteral("active"); // "active", "disabled", ...
    qint64 memberCount = 0;
    QString joinPolicy = QStringLiteral("open"); // "open" or "approval"
    QString pinnedNotice;
    std::optional<QString> providerGroupId; // the IM group id, once it exists
    QString syncStatus = QStringLiteral("unknown");
    bool canEnterChat = false;
    QString viewerRole = QStringLiteral("member");     // "owner", "admin", "member"
    QString membershipStatus = QStringLiteral("none"); // "none", "pending", "active"
    QString avatarUrl;
    qint64 memberLimit = 20;
    QString providerSyncStatus = QStringLiteral("pending");
    std::optional<QDateTime> viewerMuteUntil;
    // Sent back quoted in "If-Match" on every update of the group.
    qint64 version = 0;
    std::optional<QString> dissolutionConfirmationToken;
    bool clientCreationPending = false;
    QString groupCode; // the searchable group number
    std::optional<QString> groupHandle;
    bool searchByCodeEnabled = false;
    bool readReceiptsEnabled = true;

    // `membership` and `dissolution` are nested objects; a `member_limit` of
    // 0 or less reads 20; `read_receipts_enabled` is true when absent, else
    // true only for true or 1.
    static ChatGroupDetail fromJson(const Json &object);

    bool isActive() const;
    bool isJoined() const;
    bool isPending() const;
    bool canJoin() const;
    // A pending application may be withdrawn; an active member who is not
    // the owner may leave.
    bool canCancelOrLeave() const;
    bool canManageMembers() const;
    bool isViewerMutedAt(const QDateTime &time) const;

    friend bool operator==(const ChatGroupDetail &, const ChatGroupDetail &) = default;
};

} // namespace orvat
