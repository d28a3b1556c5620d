#pragma once

#include "framework/json/json.h"

namespace orvat::standin {

class World;

// The counters of an account's message centre, computed from the world:
// `system_message_unread_count` (unread system notices),
// `announcement_unread_count` (published announcements not read),
// `incoming_friend_request_count` (requests received and still pending) and
// `group_notification_count` (invitations waiting for the account's answer
// plus pending join applications to the groups it owns or administers).
OrderedJson messageCenterSummaryJson(const World &world, qint64 userId, qint64 now);

} // namespace orvat::standin
