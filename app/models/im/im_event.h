#pragma once

#include "im_connection_enums.h"
#include "im_conversation.h"
#include "im_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace orvat {

// The events of the one IM event stream. The SDK bridge builds them and keeps
// their rules (trimmed, non-empty ids and lists); listeners switch on the type.

// A new or updated message.
struct ImMessageReceived
{
    ImMessagePtr message;
};

struct ImMessageRecalled
{
    QString providerMessageId;
    std::optional<ImConversationKey> conversationKey;
    std::optional<QDateTime> sentAt;
};

// Conversations changed or were added; never empty.
struct ImConversationUpdated
{
    QList<ImConversation> conversations;
};

// Conversations were removed; never empty.
struct ImConversationsDeleted
{
    QList<ImConversationKey> keys;
};

// The conversation list must be read again (an SDK conversation failed to map).
struct ImConversationSyncRequested
{
};

// The peer has read the one-to-one conversation up to `readAt`.
struct ImC2cReadReceipt
{
    QString peerImUserId;
    QDateTime readAt;

    friend bool operator==(const ImC2cReadReceipt &, const ImC2cReadReceipt &) = default;
};

// Read counts of one group message.
struct ImGroupReadReceipt
{
    QString groupId;
    QString providerMessageId;
    qint64 readCount = 0;
    qint64 unreadCount = 0;

    friend bool operator==(const ImGroupReadReceipt &, const ImGroupReadReceipt &) = default;
};

// The current user lost access to a group (removed, left, dissolved).
struct ImGroupAccessEnded
{
    QString groupId;
    bool dissolved = false;
};

// Members, administrators or owner of the group changed.
struct ImGroupGovernanceChanged
{
    QString groupId;
};

// A failure the connection layer must handle.
struct ImConnectionFailed
{
    int code = 0;
    ImFailureKind kind = ImFailureKind::unknown;
};

// The user signature expired.
struct ImSessionExpired
{
};

// The account was signed in elsewhere.
struct ImSessionKickedOut
{
};

using ImEvent = std::variant<ImMessageReceived, ImMessageRecalled, ImConversationUpdated,
                             ImConversationsDeleted, ImConversationSyncRequested, ImC2cReadReceipt,
                             ImGroupReadReceipt, ImGroupAccessEnded, ImGroupGovernanceChanged,
                             ImConnectionFailed, ImSessionExpired, ImSessionKickedOut>;

} // namespace orvat
