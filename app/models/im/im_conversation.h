#pragma once

#include "im_conversation_key.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The app's record of one conversation in the list.
struct ImConversation
{
    ImConversationKey key;
    // The SDK's shown name, or the target id when that is blank.
    QString title;
    qint64 unreadCount = 0;
    std::optional<QString> avatarUrl;
    // Absent when the last message is not shown.
    std::optional<QString> lastMessagePreview;
    // The last message's time, else the conversation's order time.
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> lastMessageAt;
    // The conversation's order time, else the last message's time.
    std::optional<QDateTime> orderedAt;
    bool pinned = false;
    // Group only: an unread message mentions the current user.
    bool hasUnreadMention = false;

    friend bool operator==(const ImConversation &, const ImConversation &) = default;
};

} // namespace orvat
