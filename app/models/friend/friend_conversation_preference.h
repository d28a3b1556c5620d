#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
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
    static FriendConversationPreference fromJson(const nlohmann::json &data);

    friend bool operator==(const FriendConversationPreference &,
                           const FriendConversationPreference &) = default;
};

// The lenient flag of the friend and group records.
bool jsonFlag(const nlohmann::json &object, const char *key);

} // namespace orvat
