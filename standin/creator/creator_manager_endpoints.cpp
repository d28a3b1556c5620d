/*
 * Serves the HTTP routes through which a creator invites, lists and removes managers, and through
 * which the invited account accepts, declines or leaves. The creator's side passes through
 * ownCreator, while the manager's side compares the delegation's manager with the signed-in
 * account. Lapsed invitations are expired before delegations are read, so lists, limits and
 * decisions work on current statuses. The three methods that alter an existing delegation end in
 * change, which checks version and status before writing.
 */
#include "creator_status.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "social/social_errors.h"
#include "creator_manager_delegations.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// Pending invitations take up places as well as active managers.
constexpr int kMaxManagers = 3;
// Seven days in milliseconds, 604,800,000, the same unit as the clock value it is added to in
// invite.
constexpr qint64 kInvitationLife = 7LL * 24 * 3600 * 1000;

// 403 40303: the account is no creator (or its record is still under
// review), so it has no managers.
ApiError notACreator()
{
    return {403, 40303, QStringLiteral("仅创作者可以设置管理员")};
}

// One instance is shared by all the routes below. Building it also builds the store, which creates
// the table if needed, so the database must be open when the routes are registered.
class CreatorManagerRoutes
{
public:
    explicit CreatorManagerRoutes(EndpointContext &context)
        : m(context)
        , store(context.world.db())
    {}

    Reply owned(const RouteContext &route)
    {
        const CreatorRecord creator = ownCreator(route);
        // Expiring comes first so that a lapsed invitation drops out of the list instead of
        // showing as pending.
        store.expireDue(m.now());
        return Reply::data(dashboard(store.ofCreator(creator.id)));
    }

    Reply received(const RouteContext &route)
    {
        // No creator record is asked for here: the account is looked up as the manager, and it may
        // be no creator itself.
        store.expireDue(m.now());
        return Reply::data(dashboard(store.ofManager(route.auth().userId)));
    }

    Reply invite(const RouteContext &route)
    {
        const CreatorRecord creator = ownCreator(route);
        // The replay has to come before the checks below. A repeated request would otherwise find
        // the invitation its first run created and be answered with a conflict.
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        const Json body = jsonObjectBody(route.request);
        const auto managerValue = body.find("manager_user_id");
        // The type is tested before get, so a missing field, a string or a fraction is refused as
        // an invalid field.
        if (managerValue == body.end() || !managerValue->is_number_integer())
            throw Fields(body).invalid("manager_user_id");
        const qint64 managerId = managerValue->get<qint64>();
        const qint64 userId = route.auth().userId;
        if (managerId == userId)
            throw forbidden(QStringLiteral("不能邀请自己成为管理员"));
        if (!m.world.users.byId(managerId) || !m.world.friendships.areFriends(userId, managerId))
            throw forbidden(QStringLiteral("只能邀请好友成为管理员"));
        const qint64 now = m.now();
        // Without this, an invitation past its expiry would still block a new one to the same
        // friend and still take up a place.
        store.expireDue(now);
        if (store.openBetween(creator.id, managerId))
            throw stateConflict(QStringLiteral("已邀请该好友或对方已是管理员"));
        // The list holds pending and active rows, so two managers and one open invitation make 3
        // and a further invitation is refused. A declined or expired one gives its place back.
        if (store.ofCreator(creator.id).size() >= kMaxManagers)
            throw stateConflict(QStringLiteral("管理员名额已满"));
        // The delegation, the notice to the manager and the recorded answer belong together;
        // commit is reached only when all three steps have succeeded.
        Database::Transaction transaction(m.world.db());
        const DelegationRecord record =
            store.invite(creator.id, managerId, now, now + kInvitationLife);
        SystemNotice notice;
        notice.userId = managerId;
        notice.type = QStringLiteral("system");
        notice.eventType = QStringLiteral("creator_manager_invitation");
        notice.targetType = QStringLiteral("creator_manager_invitation");
        // The notice points at the new delegation's id, so the row has to be inserted before the
        // notice is filled in.
        notice.targetId = record.id;
        notice.title = QStringLiteral("管理员邀请");
        notice.summary =
            creator.displayName + QStringLiteral(" 邀请你协助管理其自建社区的帖子和评论");
        notice.createdAt = now;
        m.world.social.notices.add(notice);
        Reply reply = idempotent.answer(delegationJson(record), now);
        transaction.commit();
        return reply;
    }

    Reply decide(const RouteContext &route)
    {
        const DelegationRecord found = delegationOf(route);
        // Someone else's invitation is answered as not found, which doesn't reveal that the id
        // exists.
        if (found.managerUserId != route.auth().userId)
            throw ApiError::notFound(QStringLiteral("邀请不存在"));
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        const Json body = jsonObjectBody(route.request);
        const QString decision = Fields(body).text("decision", 16);
        if (decision != QLatin1String("accept") && decision != QLatin1String("decline"))
            throw Fields(body).invalid("decision");
        // Only a pending invitation can be decided, so an accepted one can't be declined
        // afterwards; the manager leaves through exit instead.
        return change(route, idempotent, found, {QStringLiteral("pending")},
                      decision == QLatin1String("accept") ? QStringLiteral("active")
                                                          : QStringLiteral("declined"));
    }

    Reply revoke(const RouteContext &route)
    {
        const CreatorRecord creator = ownCreator(route);
        const DelegationRecord found = delegationOf(route);
        // Being a creator is not enough: the delegation must belong to this creator, and otherwise
        // it is reported as absent.
        if (found.creatorId != creator.id)
            throw ApiError::notFound(QStringLiteral("管理员不存在"));
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        // Revoking covers both withdrawing an open invitation and removing a manager who has
        // accepted.
        return change(route, idempotent, found,
                      {QStringLiteral("pending"), QStringLiteral("active")},
                      QStringLiteral("revoked"));
    }

    Reply exit(const RouteContext &route)
    {
        const DelegationRecord found = delegationOf(route);
        if (found.managerUserId != route.auth().userId)
            throw ApiError::notFound(QStringLiteral("管理关系不存在"));
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        // Leaving applies to an accepted delegation; an invitation still pending is turned down
        // through decide.
        return change(route, idempotent, found, {QStringLiteral("active")},
                      QStringLiteral("exited"));
    }

private:
    CreatorRecord ownCreator(const RouteContext &route) const
    {
        // An account without a creator record and one whose record is not yet in force get the
        // same refusal.
        const auto creator = m.world.content.creators.byUserId(route.auth().userId);
        if (!creator || !isActiveCreator(*creator))
            throw notACreator();
        return *creator;
    }

    DelegationRecord delegationOf(const RouteContext &route)
    {
        // Expiry runs before the lookup, so the record returned carries the status and version
        // that change will compare.
        store.expireDue(m.now());
        const auto found = store.find(pathId(route.params.value(0)));
        if (!found)
            throw ApiError::notFound(QStringLiteral("管理关系不存在"));
        return *found;
    }

    Reply change(const RouteContext &route, IdempotentRequest &idempotent,
                 const DelegationRecord &found, const QStringList &from, const QString &to)
    {
        // The version is compared before the status. An invitation that lapsed has gone from
        // version 1 to 2, so a client still holding 1 fails here, and the expired message below is
        // for one that has read version 2.
        requireIfMatch(route.request, found.version,
                       QStringLiteral("管理关系已变化，请刷新后重试"));
        if (!from.contains(found.status))
            throw stateConflict(found.status == QLatin1String("expired")
                                    ? QStringLiteral("邀请已过期")
                                    : QStringLiteral("管理关系已变化，请刷新后重试"));
        const qint64 now = m.now();
        // The reply is built from the record setStatus returns, so it carries the new version that
        // the client needs for its next If-Match.
        return idempotent.answer(delegationJson(store.setStatus(found.id, to, now)), now);
    }

    OrderedJson delegationJson(const DelegationRecord &record) const
    {
        OrderedJson json = OrderedJson::object();
        json["id"] = record.id;
        json["creator_id"] = record.creatorId;
        const auto creator = m.world.content.creators.find(record.creatorId);
        // A missing creator gives an empty name, whereas a missing manager, nickname or avatar
        // gives null below.
        json["creator_name"] = creator ? toStdString(creator->displayName) : std::string();
        json["manager_user_id"] = record.managerUserId;
        const auto manager = m.world.users.byId(record.managerUserId);
        json["manager_nickname"] = manager && manager->nickname
                                       ? OrderedJson(toStdString(*manager->nickname))
                                       : OrderedJson();
        json["manager_avatar_url"] = manager && manager->avatarUrl
                                         ? OrderedJson(toStdString(*manager->avatarUrl))
                                         : OrderedJson();
        json["status"] = toStdString(record.status);
        json["version"] = record.version;
        // The stored expiry survives acceptance, so it is shown only while pending; an active
        // delegation reports null.
        json["expires_at"] = record.isPending() && record.expiresAt
                                 ? OrderedJson(isoUtc(*record.expiresAt))
                                 : OrderedJson();
        return json;
    }

    OrderedJson dashboard(const QList<DelegationRecord> &records) const
    {
        OrderedJson items = OrderedJson::array();
        for (const DelegationRecord &record : records)
            items.push_back(delegationJson(record));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // Sent with both lists, so a client can show the limit without a constant of its own.
        data["max_managers"] = kMaxManagers;
        return data;
    }

    EndpointContext &m;
    CreatorManagerDelegations store;
};

} // namespace

void addCreatorManagerRoutes(Router &router, EndpointContext &context)
{
    // Each handler captures the shared pointer, which keeps the instance alive as long as the
    // router holds a handler. The context is kept by reference and has to outlive them.
    auto routes = std::make_shared<CreatorManagerRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/creator-managers"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->owned(r); });
    router.add("DELETE", QStringLiteral("/api/v1/me/creator-managers/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->revoke(r); });
    router.add("GET", QStringLiteral("/api/v1/me/creator-manager-invitations"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->received(r); });
    router.add("POST", QStringLiteral("/api/v1/me/creator-manager-invitations"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->invite(r); });
    router.add("POST", QStringLiteral("/api/v1/me/creator-manager-invitations/{id}/decisions"),
               Access::SignedIn, [routes](const RouteContext &r) { return routes->decide(r); });
    router.add("DELETE", QStringLiteral("/api/v1/me/managed-creators/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->exit(r); });
}

} // namespace orvat::standin
