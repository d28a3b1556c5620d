/*
 * Decodes one friend request, reading its three ids strictly: 7.5 becomes 0 rather than 7, which
 * could be another record's id.
 */
#include "friend_request_summary.h"

#include "friend_json_readers.h"

namespace orvat {

FriendRequestSummary FriendRequestSummary::fromJson(const Json &object)
{
    using namespace friendjson;
    FriendRequestSummary request;
    request.id = strictNumber(object, "id");
    request.requesterUserId = strictNumber(object, "requester_user_id");
    request.receiverUserId = strictNumber(object, "receiver_user_id");
    request.counterpartNickname = text(object, "counterpart_nickname", request.counterpartNickname);
    request.counterpartAvatarUrl = text(object, "counterpart_avatar_url");
    request.requestMessage = text(object, "request_message");
    // A missing status makes isPending() true, but an empty one is kept and does not.
    request.status = text(object, "status", request.status);
    return request;
}

} // namespace orvat
