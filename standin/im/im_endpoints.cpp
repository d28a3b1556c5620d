/*
 * Answers the signed-in client's IM requests: login material, the guard feed, permission to write
 * to a peer or a group, and saved conversation preferences. Each handler checks its parameters,
 * reads the world for the account of the route and builds a JSON reply. The two lists are paged by
 * id, the client sending back the last id it received. The handlers share one object that holds
 * just a reference to the endpoint context, so nothing is remembered here between requests.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/group_send_authorization.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
constexpr int kGuardPage = 100;
constexpr int kPreferencePage = 100;

class ImRoutes
{
public:
    explicit ImRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply session(const RouteContext &route)
    {
        // A missing body counts as empty, while any member in it is refused.
        if (!optionalJsonObjectBody(route.request).empty())
            throw ApiError::invalidParameter(QStringLiteral("该接口不接受请求参数"));
        const UserRecord user = m.currentUser(route);
        // The state is looked at before anything is set up or signed, so an account that is
        // provisioning or failed reaches neither the provisioning hook nor the signature issuer.
        const ImAccountState state = m.world.imAccountStates.of(user.id);
        if (!state.isActive())
            return notReady(user, state);
        // The hook is optional. It runs before the signature is issued, so the account has been
        // through it by the time the client can log in.
        if (m.provisionImAccount)
            m.provisionImAccount(user);
        // The clock and the lifetime are both in milliseconds here; the issuer below is given
        // whole seconds.
        const qint64 expiresAt =
            m.now() +
            std::chrono::duration_cast<std::chrono::milliseconds>(m.config.userSigLifetime).count();
        const QString userSig =
            m.userSigIssuer({m.config.imSdkAppId, user.imUserId, expiresAt / 1000});
        OrderedJson data = OrderedJson::object();
        data["sdk_app_id"] = m.config.imSdkAppId;
        data["im_user_id"] = toStdString(user.imUserId);
        data["user_sig"] = toStdString(userSig);
        // Rounded down to the second that was signed, so the client is not told a later expiry
        // than the signature carries: 1700000000999 ms is signed as 1700000000 s and reported as
        // 1700000000000 ms.
        data["expires_at"] = isoUtc(expiresAt / 1000 * 1000);
        data["environment"] = "standin";
        data["account_status"] = "active";
        data["retry_after_seconds"] = 0;
        return Reply::data(data);
    }

    Reply guards(const RouteContext &route)
    {
        // Without after_id the feed is read from 0.
        const qint64 after = queryId(route.request, QStringLiteral("after_id"), true).value_or(0);
        const int limit = queryLimit(route.request, kGuardPage);
        const C2cGuards::Page page = m.world.c2cGuards.after(route.auth().userId, after, limit);
        OrderedJson items = OrderedJson::array();
        for (const C2cGuard &guard : page.items) {
            OrderedJson item = OrderedJson::object();
            item["id"] = guard.id;
            item["peer_user_id"] = guard.peerUserId;
            item["peer_im_user_id"] = toStdString(guard.peerImUserId);
            item["relation_epoch"] = guard.relationEpoch;
            item["event_type"] = toStdString(guard.eventType);
            item["not_before"] = isoUtc(guard.notBefore);
            item["created_at"] = isoUtc(guard.createdAt);
            items.push_back(item);
        }
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // An empty page hands back the caller's own cursor. A client that has caught up to id 42
        // gets 42 again and keeps its place, where 0 would make it read the whole feed anew.
        data["next_after_id"] = page.items.isEmpty() ? after : page.items.last().id;
        data["has_more"] = page.hasMore;
        return Reply::data(data);
    }

    // Whether the account may write to a peer, given by user id or IM user id.
    Reply c2cSendAuthorization(const RouteContext &route)
    {
        // At most 18 digits without a leading zero, which fits a qint64, so the conversion below
        // cannot overflow. Other text, such as "007" or a number of 19 digits, is looked up as an
        // IM user id.
        static const QRegularExpression userId(QStringLiteral("^[1-9][0-9]{0,17}$"));
        const QString peerText = route.params.value(0);
        if (peerText.size() > 128)
            throw ApiError::invalidParameter(QStringLiteral("对方账号无效"));
        const auto peer = userId.match(peerText).hasMatch()
                              ? m.world.users.byId(peerText.toLongLong())
                              : m.world.users.byImUserId(peerText);
        const qint64 self = route.auth().userId;
        // The first reason that applies is the one reported, so the order matters. The missing
        // peer has to come first because the later checks dereference it. A terminated chat comes
        // before the friendship check, so a pair that is both terminated and no longer friends
        // gets "conversation_terminated".
        QString refusal;
        if (!peer)
            refusal = QStringLiteral("user_not_found");
        else if (peer->id == self)
            refusal = QStringLiteral("self");
        else if (peer->isRestricted())
            refusal = QStringLiteral("peer_restricted");
        else if (m.world.c2cGuards.isTerminated(self, peer->id))
            refusal = QStringLiteral("conversation_terminated");
        else if (!m.world.friendships.areFriends(self, peer->id))
            refusal = QStringLiteral("not_friends");
        OrderedJson data = OrderedJson::object();
        data["can_send"] = refusal.isEmpty();
        // An unknown peer is answered with null ids and a reason, not with an error status. A
        // default OrderedJson is null.
        data["peer_user_id"] =
            peer ? OrderedJson(QString::number(peer->id).toStdString()) : OrderedJson();
        data["peer_im_user_id"] = peer ? OrderedJson(toStdString(peer->imUserId)) : OrderedJson();
        data["reason"] = refusal.isEmpty() ? OrderedJson() : OrderedJson(toStdString(refusal));
        return Reply::data(data);
    }

    Reply groupSendAuthorization(const RouteContext &route)
    {
        const qint64 groupId = pathId(route.params.value(0));
        // The id is trimmed only to detect a blank value; the length check and the authorization
        // get it as sent, surrounding spaces included.
        const auto providerGroupId = route.request.queryValue(QStringLiteral("provider_group_id"));
        if (!providerGroupId || providerGroupId->trimmed().isEmpty() ||
            providerGroupId->size() > 128)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 provider_group_id 无效"));
        return Reply::data(
            groupSendAuthorizationJson(m.world, groupId, *providerGroupId, route.auth().userId));
    }

    Reply conversationPreferences(const RouteContext &route)
    {
        const auto type = route.request.queryValue(QStringLiteral("conversation_type"));
        // An absent parameter equals neither name and is refused below, so from there on type
        // holds a value and can be dereferenced.
        const bool c2c = type == QStringLiteral("c2c");
        if (!c2c && type != QStringLiteral("chat_group"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 conversation_type 无效"));
        const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
        const int limit = queryLimit(route.request, kPreferencePage);
        const auto page =
            m.world.conversationPreferences.after(route.auth().userId, *type, cursor, limit);
        OrderedJson items = OrderedJson::array();
        for (const ConversationPreference &p : page.items) {
            OrderedJson item = OrderedJson::object();
            // The key names follow the requested type. One page holds one type, so all its items
            // have the same keys: friend_user_id and im_user_id for "c2c", chat_group_id and
            // provider_group_id for "chat_group".
            item[c2c ? "friend_user_id" : "chat_group_id"] =
                QString::number(p.targetId).toStdString();
            item[c2c ? "im_user_id" : "provider_group_id"] =
                p.providerId ? OrderedJson(toStdString(*p.providerId)) : OrderedJson();
            item["mute_notifications"] = p.muteNotifications;
            item["pinned"] = p.pinned;
            item["conversation_remark"] =
                p.remark ? OrderedJson(toStdString(*p.remark)) : OrderedJson();
            item["version"] = p.version;
            // The page lists saved rows only, so this holds for each item.
            item["has_preference"] = true;
            item["conversation_type"] = toStdString(*type);
            items.push_back(item);
        }
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // The cursor is the last target id on this page, because the query continues with ids
        // above it. After targets 3, 7 and 9 with more to come it is "9"; on the final page it is
        // null. Unlike the guard feed, the client gets no position to poll from.
        data["next_cursor"] =
            page.hasMore ? OrderedJson(QString::number(page.items.last().targetId).toStdString())
                         : OrderedJson();
        data["has_more"] = page.hasMore;
        return Reply::data(data);
    }

private:
    // An IM account still being set up, or whose set-up failed: no login
    // material, only the state and when to ask again.
    Reply notReady(const UserRecord &user, const ImAccountState &state) const
    {
        // The keys user_sig and expires_at are absent here, not null. The reply is a normal data
        // reply, so a client has to read account_status before it looks for them.
        OrderedJson data = OrderedJson::object();
        data["sdk_app_id"] = m.config.imSdkAppId;
        data["im_user_id"] = toStdString(user.imUserId);
        data["environment"] = "standin";
        data["account_status"] = toStdString(state.accountStatus);
        data["retry_after_seconds"] = state.retryAfterSeconds;
        return Reply::data(data);
    }

    EndpointContext &m;
};
} // namespace

void addImRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a share of this object, which keeps it alive as long as any of them. The
    // context is held by reference and must outlive the routes.
    auto routes = std::make_shared<ImRoutes>(context);
    router.add("POST", QStringLiteral("/api/v1/im/session"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->session(r); });
    router.add("GET", QStringLiteral("/api/v1/me/c2c-conversation-guards"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->guards(r); });
    router.add("GET", QStringLiteral("/api/v1/me/c2c_send_authorizations/{peer}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->c2cSendAuthorization(r); });
    router.add("GET", QStringLiteral("/api/v1/chat-groups/{id}/send-authorization"),
               Access::SignedIn,
               [routes](const RouteContext &r) { return routes->groupSendAuthorization(r); });
    router.add("GET", QStringLiteral("/api/v1/me/conversation-preferences"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->conversationPreferences(r); });
}

} // namespace orvat::standin
