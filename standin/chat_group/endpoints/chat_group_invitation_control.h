#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// Lets a member of a group invite an account the way the service's other
// clients do (served only with --control): an invitation of the older kind,
// which the invitee answers and the inviter may withdraw, and the invitee's
// "group.invitation" social event. Accounts are named by phone number.
//
//   POST /control/chat-group-invitations  {from_phone, to_phone, chat_group_id}
//        404 without such accounts or an active group, 403 when the inviter is not
//        an active member, 409 when the invitee is in the group or has applied; an
//        invitation of the same inviter still waiting is answered again, unchanged
void addChatGroupInvitationControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
