#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// The viewer's preference for one group conversation.
struct ChatGroupConversationPreference
{
    bool muteNotifications = false;
    bool pinned = false;
    std::optional<QString> conversationRemark;
    // Quoted in "If-Match" of the update.
    qint64 version = 0;

    // `mute_notifications` only for true; `pinned` for true or whenever
    // `pinned_at` is set.
    static ChatGroupConversationPreference fromJson(const Json &object);

    friend bool operator==(const ChatGroupConversationPreference &,
                           const ChatGroupConversationPreference &) = default;
};

} // namespace orvat
