#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// The account's settings for one friend's private conversation.
struct FriendConversationPreference
{
    bool muteNotifications = false;
    bool pinned = false;
    qint64 version = 0;
    std::optional<QString> conversationRemark;

    // Flags read true for true, 1, "1" and "true"; `pinned` also whenever
    // `pinned_at` is set. A remark that is neither text nor null fails with
    // FormatException.
    static FriendConversationPreference fromJson(const Json &data);

    friend bool operator==(const FriendConversationPreference &,
                           const FriendConversationPreference &) = default;
};

} // namespace orvat
