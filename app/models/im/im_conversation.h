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
    QString title;
    qint64 unreadCount = 0;
    std::optional<QString> avatarUrl;
    std::optional<QString> lastMessagePreview;
    std::optional<QDateTime> displayTime;
    std::optional<QDateTime> lastMessageTime;
    std::optional<QDateTime> sortTime;
    bool pinned = false;
    bool unreadMention = false;

    friend bool operator==(const ImConversation &, const ImConversation &) = default;
};

} // namespace orvat
