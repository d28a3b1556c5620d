#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// Lets another account answer a friend request, as its own client would
// (served only with --control). Accounts are named by phone number.
//
//   POST /control/friend-requests/decisions  {phone (the receiver), from_phone, decision}
//        decision "accept" or "reject"; 404 without a pending request between them
void addFriendRequestControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
