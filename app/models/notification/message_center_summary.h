#pragma once

#include "framework/json/json.h"

#include <optional>

namespace orvat {

// The counters of the message centre, in the order the service lists them.
struct MessageCenterSummary
{
    qint64 systemMessageUnreadCount = 0;
    qint64 announcementUnreadCount = 0;
    qint64 incomingFriendRequestCount = 0;
    qint64 groupNotificationCount = 0;

    // Each the integer of the value's text form; 0 when missing or no integer.
    static MessageCenterSummary fromJson(const Json &data);

    MessageCenterSummary copyWith(std::optional<qint64> systemMessageUnread,
                                  std::optional<qint64> announcementUnread = std::nullopt) const;
    // The four counters added up.
    qint64 total() const;
    // What waits in the two entries above the chats: system messages and announcements.
    qint64 chatEntriesCount() const { return systemMessageUnreadCount + announcementUnreadCount; }
    // What waits in the two cards above the friends: friend requests and group notifications.
    qint64 friendCardsCount() const { return incomingFriendRequestCount + groupNotificationCount; }

    friend bool operator==(const MessageCenterSummary &, const MessageCenterSummary &) = default;
};

} // namespace orvat
