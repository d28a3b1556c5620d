/*
 * Gathers an account's unread and pending counters into one JSON object, asking each store of the
 * social world in turn and keeping nothing between calls.
 */
#include "message_center_summary.h"

#include "world/world.h"

namespace orvat::standin {

OrderedJson messageCenterSummaryJson(const World &world, qint64 userId, qint64 now)
{
    const SocialWorld &social = world.social;
    OrderedJson json = OrderedJson::object();
    json["system_message_unread_count"] = social.notices.unreadCount(userId);
    json["announcement_unread_count"] = social.announcements.unreadCount(userId, now);
    json["incoming_friend_request_count"] = social.friendRequests.pendingIncomingCount(userId, now);
    // Two queues share this number: 2 invitations and 3 join applications give 5.
    json["group_notification_count"] = social.invitations.pendingForInvitee(userId) +
                                       social.joinApplications.pendingForManager(userId);
    return json;
}

} // namespace orvat::standin
