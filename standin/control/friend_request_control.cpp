/*
 * Lets a tool accept or reject a pending friend request in the receiver's place, with both
 * accounts named by phone. decide checks the whole input before it opens a transaction, settles
 * the request through settleFriendRequest and answers with the settled record.
 */
#include "friend_request_control.h"

#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "model/friend_json.h"
#include "social/friend_relations.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

// `key` names the body field to read, so one lookup serves both the receiver and the requester. An
// unknown phone throws, so the caller gets a real account or none of its later steps run.
UserRecord account(const EndpointContext &m, const Json &body, const char *key)
{
    const QString phone = Fields(body).text(key, 32);
    const auto user = m.world.users.byPhone(phone);
    if (!user)
        throw ApiError::notFound(QStringLiteral("没有手机号为 %1 的账号").arg(phone));
    return *user;
}

Reply decide(EndpointContext &m, const RouteContext &route)
{
    // Only tools on this machine, never a web page it shows.
    if (route.request.header("origin"))
        throw forbidden(QStringLiteral("控制接口不接受网页请求"));
    const Json body = jsonObjectBody(route.request);
    const UserRecord receiver = account(m, body, "phone");
    const UserRecord requester = account(m, body, "from_phone");
    const QString decision = Fields(body).text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw Fields(body).invalid("decision");
    // The direction matters: the requester comes first, then the receiver.
    const auto request =
        m.world.social.friendRequests.pendingFrom(requester.id, receiver.id, m.now());
    if (!request)
        throw ApiError::notFound(QStringLiteral("没有待处理的好友申请"));
    Database::Transaction transaction(m.world.db());
    settleFriendRequest(m.world, request->id, requester.id, receiver.id,
                        decision == QLatin1String("accept"), m.now());
    // Loaded again because `request` still holds the state from before the decision. The reply is
    // built before the commit, so an exception here skips the commit.
    const auto settled = m.world.social.friendRequests.find(request->id);
    Reply reply = Reply::data(friendRequestJson(*settled, requester, m.now()));
    transaction.commit();
    return reply;
}

} // namespace

void addFriendRequestControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/friend-requests/decisions"), Access::Public,
               [m](const RouteContext &r) { return decide(*m, r); });
}

} // namespace orvat::standin
