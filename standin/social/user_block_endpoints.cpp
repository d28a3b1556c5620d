#include "http/endpoint_context.h"
#include "http/query_values.h"
#include "social/friend_relations.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "account/account_settings.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// Closes every request still pending between the two accounts, both ways.
void cancelPendingRequests(World &world, qint64 userId, qint64 otherUserId, qint64 now)
{
    for (const auto &[from, to] : {std::pair{userId, otherUserId}, {otherUserId, userId}}) {
        while (const auto pending = world.social.friendRequests.pendingFrom(from, to, now))
            world.social.friendRequests.setStatus(pending->id, QStringLiteral("canceled"), now);
    }
}

// Blocks a user: a friendship ends on both sides (with its private chat) and
// the requests between the two close.
Reply blockUser(EndpointContext &m, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const qint64 blockedUserId = pathId(route.params.value(0));
    if (blockedUserId == userId)
        throw forbidden(QStringLiteral("不能拉黑自己"));
    if (!m.world.users.byId(blockedUserId))
        throw ApiError::notFound(QStringLiteral("用户不存在"));
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    Database::Transaction transaction(m.world.db());
    endFriendship(m.world, userId, blockedUserId, m.now());
    accountSettingsOf(m.world).block(userId, blockedUserId, m.now());
    cancelPendingRequests(m.world, userId, blockedUserId, m.now());
    OrderedJson data = OrderedJson::object();
    data["blocked_user_id"] = QString::number(blockedUserId).toStdString();
    data["blocked"] = true;
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}

} // namespace

void addUserBlockRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("PUT", QStringLiteral("/api/v1/users/{id}/block"), Access::SignedIn,
               [m](const RouteContext &r) { return blockUser(*m, r); });
}

} // namespace orvat::standin
