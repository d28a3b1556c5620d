#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the social world (served only with --control, like the
// whole stand-in on loopback only): makes other accounts act as no client on
// this machine can. Accounts are named by phone number; bodies are JSON; a
// request that carries an "Origin" header (a web page) is refused.
//
//   POST  /control/friend-requests                 {from_phone, to_phone, message?}
//   POST  /control/friendships/end                 {phone, other_phone}
//   PATCH /control/chat-groups/{id}                {name?, pinned_notice?, join_policy?} as its
//   owner PUT   /control/chat-groups/{id}/mutes/{phone}  {minutes} (0 lifts the mute) or
//         {until} (an ISO-8601 time with offset) as its owner; the IM service refuses
//         the member's group messages until then
//   POST  /control/chat-groups/{id}/join-applications {phone, message?}
//   POST  /control/chat-groups/{id}/member-removals {phone, how?} ("removed" by the
//         owner, the default, or "left")
//   POST  /control/chat-groups/{id}/dissolution     {} as its owner
//   PUT   /control/chat-groups/{id}/management-sync {mode}: "normal", "hold" (management
//         changes stay pending) or "fail" (they need attention)
//   POST  /control/messages                        {from_phone, to_phone | chat_group_id,
//         text, at_all?, at_phones?}
//   POST  /control/system-notices                  {phone, title, summary}
void addSocialControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
