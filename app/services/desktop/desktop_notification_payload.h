#pragma once

#include "app/models/im/im_conversation_key.h"

#include <QString>
#include <optional>

namespace orvat {

// What a desktop notification is bound to: the account and session
// generation it was shown for, and either a conversation (a message), nothing
// (friend requests) or, for social events, the event sequence of this process.
struct DesktopNotificationPayload
{
    std::optional<ImConversationKey> conversationKey;
    QString userId;
    qint64 generation = 0;
    std::optional<QString> sequence;
    std::optional<QString> category; // "friend" or "group"
    bool sound = false;              // not part of the JSON

    // "social", "friend_requests", "c2c" or "group".
    QString kind() const;
    bool isSocial() const { return sequence.has_value(); }

    // Compact JSON: kind, sequence and process (social), category, targetId,
    // userId, generation, each only where it applies.
    QString encode(const QString &processId) const;
    // Nothing for anything that is not one of ours, or a social payload of
    // another process.
    static std::optional<DesktopNotificationPayload> tryParse(const QString &text,
                                                              const QString &processId);

    friend bool operator==(const DesktopNotificationPayload &a, const DesktopNotificationPayload &b)
    {
        return a.conversationKey == b.conversationKey && a.userId == b.userId &&
               a.sequence == b.sequence && a.category == b.category && a.generation == b.generation;
    }
};

} // namespace orvat
