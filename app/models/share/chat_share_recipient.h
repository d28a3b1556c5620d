#pragma once

#include "app/models/im/im_conversation_key.h"

#include <QString>
#include <optional>

namespace orvat {

// One chat or friend a share can be sent to.
struct ChatShareRecipient
{
    ImConversationKey conversation;
    QString title;
    std::optional<QString> avatarUrl;
    // Only for a group whose profile and membership are both active; without
    // it a group cannot be written to.
    std::optional<qint64> chatGroupId;
    // The app user id of a one-to-one peer, when known.
    std::optional<qint64> peerUserId;
    // Matched by the search besides the title (empty for chats).
    QString searchText;

    // A target, and for a group the chat group it belongs to.
    bool isValid() const;

    friend bool operator==(const ChatShareRecipient &, const ChatShareRecipient &) = default;
};

} // namespace orvat
