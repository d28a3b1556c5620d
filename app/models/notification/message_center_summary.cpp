/*
 * Holds the message centre's counters and the sums drawn from them. With counters 3, 2, 1 and 4
 * the chat entries give 5, the friend cards 5 and the total 10.
 */
#include "message_center_summary.h"

#include "app/core/json/api_decoders.h"
#include "notification_json_readers.h"

namespace orvat {

MessageCenterSummary MessageCenterSummary::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    MessageCenterSummary summary;
    summary.systemMessageUnreadCount = integer(object, "system_message_unread_count");
    summary.announcementUnreadCount = integer(object, "announcement_unread_count");
    summary.incomingFriendRequestCount = integer(object, "incoming_friend_request_count");
    summary.groupNotificationCount = integer(object, "group_notification_count");
    return summary;
}

// Works on a copy, so the caller has to keep the returned record. Nothing passed keeps a counter,
// while a passed 0 clears it; the friend request and group counters are carried over unchanged.
MessageCenterSummary MessageCenterSummary::copyWith(std::optional<qint64> systemMessageUnread,
                                                    std::optional<qint64> announcementUnread) const
{
    MessageCenterSummary copy = *this;
    if (systemMessageUnread)
        copy.systemMessageUnreadCount = *systemMessageUnread;
    if (announcementUnread)
        copy.announcementUnreadCount = *announcementUnread;
    return copy;
}

qint64 MessageCenterSummary::total() const
{
    return chatEntriesCount() + friendCardsCount();
}

} // namespace orvat
