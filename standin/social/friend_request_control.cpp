/*
 * Answers a pending friend request on the receiver's behalf, finding both accounts by phone number
 * and asking for no sign-in. decide() checks the decision word before it looks for the request,
 * settles it inside one transaction, then reads the row back for the reply.
 */
#include "friend_request_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "friend_json.h"
#include "social/friend_relations.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

Reply decide(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const UserRecord receiver = controlAccount(m, body, "phone");
    const UserRecord requester = controlAccount(m, body, "from_phone");
    const QString decision = Fields(body).text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw Fields(body).invalid("decision");
    const auto request =
        m.world.social.friendRequests.pendingFrom(requester.id, receiver.id, m.now());
    if (!request)
        throw ApiError::notFound(QStringLiteral("没有待处理的好友申请"));
    Database::Transaction transaction(m.world.db());
    settleFriendRequest(m.world, request->id, requester.id, receiver.id,
                        decision == QLatin1String("accept"), m.now());
    // `request` is a copy from before the decision, so the row is read again. The commit waits
    // until the reply is built.
    const auto settled = m.world.social.friendRequests.find(request->id);
    Reply reply = Reply::data(friendRequestJson(*settled, requester, m.now()));
    transaction.commit();
    return reply;
}

} // namespace

void addFriendRequestControlRoutes(Router &router, EndpointContext &context)
{
    // The route keeps this pointer, so the context must live as long as the router.
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/friend-requests/decisions"), Access::Public,
               [m](const RouteContext &r) { return decide(*m, r); });
}

} // namespace orvat::standin
