/*
 * Serves the friend list, the removal of a friend and the settings an account keeps for its
 * private conversation with a friend. `addFriendRoutes` binds each route to a handler, which reads
 * ids and fields from the request, works on the stores in `m.world` and returns a reply or throws
 * the error to answer with. The two writes deal with repeats and races differently: removal
 * replays its earlier answer, while the settings update requires the version the client read.
 */
#include "http/endpoint_context.h"
#include "framework/crypto/sha256.h"
#include "http/json_body.h"
#include "friend_json.h"
#include "http/query_values.h"
#include "social/friend_relations.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {
constexpr int kFriendPage = 50;
// Both text limits are compared with `QString::size` after trimming, which counts UTF-16 units: an
// emoji outside the basic plane takes two.
constexpr qsizetype kMaxKeyword = 64;
constexpr qsizetype kMaxRemark = 64;

// A strong entity tag of the page's data: the same list gives the same tag.
QByteArray entityTagOf(const OrderedJson &data)
{
    // Half of the 64 hex digits is kept. The quotes are part of the tag and take part in the
    // comparison in `matchesAny`.
    return '"' + Sha256::hex(toJsonBytes(data)).left(32).toLatin1() + '"';
}

// Whether an "If-None-Match" list names the tag (weak tags compare by value).
bool matchesAny(const std::optional<QByteArray> &ifNoneMatch, const QByteArray &tag)
{
    if (!ifNoneMatch)
        return false;
    // Splitting at commas is enough, since the tags made here are quoted hex digits and contain
    // none. `W/"ab12", "cd34"` is compared as `"ab12"` and then `"cd34"`.
    for (QByteArray candidate : ifNoneMatch->split(',')) {
        candidate = candidate.trimmed();
        if (candidate.startsWith("W/"))
            candidate = candidate.mid(2);
        if (candidate == "*" || candidate == tag)
            return true;
    }
    return false;
}

// The account's friends in id order; the cursor is the last friend's id.
// Answers 304 without a body when the client already holds this page.
Reply friends(const EndpointContext &m, const RouteContext &route)
{
    // A missing cursor becomes 0, which starts the list from the beginning.
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kFriendPage);
    const QString keyword =
        route.request.queryValue(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kMaxKeyword)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 keyword 无效"));
    const Friendships::Page page =
        m.world.friendships.after(route.auth().userId, cursor, limit, keyword);
    OrderedJson items = OrderedJson::array();
    for (const Friendships::Friend &entry : page.items) {
        // A friend without a user record is skipped, so a page can hold fewer items than
        // `page.items` has entries.
        if (const auto user = m.world.users.byId(entry.userId))
            items.push_back(
                friendJson(*user, m.world.social.profiles.profileOf(*user), entry.acceptedAt));
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // The cursor comes from `page.items` and not from the JSON array, so a skipped last friend
    // still moves it forward. `last()` must not be called on an empty list and is reached only
    // when more friends follow.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().userId).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;

    // The tag also covers the cursor and `has_more`, so it changes when either does, even if the
    // items stay the same.
    const QByteArray tag = entityTagOf(data);
    Reply reply;
    if (matchesAny(route.request.header("if-none-match"), tag))
        reply.status = 304;
    else
        reply = Reply::data(data);
    // Added after the branch because the assignment above replaces the whole reply, headers
    // included; a 304 carries the tag too.
    reply.headers.append({"ETag", tag});
    return reply;
}

// Ends the friendship (and the private chat) with a friend.
Reply removeFriend(EndpointContext &m, const RouteContext &route)
{
    const qint64 friendUserId = pathId(route.params.value(0));
    IdempotentRequest write(m.world, route);
    // Checked before anything changes: a repeated request would otherwise find the friendship gone
    // and answer "not found" for a removal that worked.
    if (auto replay = write.replay())
        return *replay;
    // Ending the friendship and `write.answer` share one transaction, committed only once both are
    // done; the throw below skips the commit.
    Database::Transaction transaction(m.world.db());
    if (!endFriendship(m.world, route.auth().userId, friendUserId, m.now()))
        throw ApiError::notFound(QStringLiteral("好友关系不存在"));
    OrderedJson data = OrderedJson::object();
    data["friend_user_id"] = friendUserId;
    data["removed"] = true;
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}

// Used by both the read and the update, so they answer in the same shape. `version` is what the
// client has to name in its next update.
OrderedJson preferenceJson(qint64 friendUserId, const ConversationPreference &saved)
{
    OrderedJson data = OrderedJson::object();
    data["friend_user_id"] = friendUserId;
    data["mute_notifications"] = saved.muteNotifications;
    data["pinned"] = saved.pinned;
    data["conversation_remark"] =
        saved.remark ? OrderedJson(toStdString(*saved.remark)) : OrderedJson();
    data["version"] = saved.version;
    return data;
}

// Falls back to a default record that already carries its type and target, so the update can
// change and save it like a stored one. Nothing is written here.
ConversationPreference savedPreference(const EndpointContext &m, qint64 userId, qint64 friendUserId)
{
    if (auto saved =
            m.world.conversationPreferences.find(userId, QStringLiteral("c2c"), friendUserId))
        return *saved;
    ConversationPreference fresh;
    fresh.conversationType = QStringLiteral("c2c");
    fresh.targetId = friendUserId;
    return fresh;
}

// What the account set for its private conversation with a friend; the
// defaults until it sets something.
Reply conversationPreference(const EndpointContext &m, const RouteContext &route)
{
    const qint64 friendUserId = pathId(route.params.value(0));
    // Asks only that the user exists, unlike the update, so the settings can still be read after a
    // friendship has ended.
    if (!m.world.users.byId(friendUserId))
        throw ApiError::notFound(QStringLiteral("好友不存在"));
    return Reply::data(
        preferenceJson(friendUserId, savedPreference(m, route.auth().userId, friendUserId)));
}

// Changes the given keys of the preference at the version the client read.
Reply updateConversationPreference(EndpointContext &m, const RouteContext &route)
{
    const qint64 friendUserId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const auto peer = m.world.users.byId(friendUserId);
    if (!peer)
        throw ApiError::notFound(QStringLiteral("好友不存在"));
    if (!m.world.friendships.areFriends(userId, friendUserId))
        throw forbidden(QStringLiteral("对方不是你的好友"));
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    // An unknown key refuses the whole request, so a misspelled setting gives an error and isn't
    // silently ignored.
    for (const auto &[key, value] : body.items()) {
        if (key != "mute_notifications" && key != "pinned" && key != "conversation_remark")
            throw fields.invalid(key.c_str());
    }
    if (body.empty())
        throw ApiError::invalidParameter(QStringLiteral("请求体没有可修改的设置"));

    ConversationPreference saved = savedPreference(m, userId, friendUserId);
    // Has to run before the version is raised below. If two devices both read version 3, the first
    // save stores 4 and the second, still naming 3, is refused.
    requireIfMatch(route.request, saved.version,
                   QStringLiteral("会话设置已在其他设备修改，请刷新后重试"));
    if (body.contains("mute_notifications"))
        saved.muteNotifications = fields.flag("mute_notifications");
    if (body.contains("pinned"))
        saved.pinned = fields.flag("pinned");
    if (body.contains("conversation_remark")) {
        const Json &remark = body["conversation_remark"];
        // Null, an empty string and blanks alone all clear the remark; a number or another type is
        // refused.
        if (!remark.is_null() && !remark.is_string())
            throw fields.invalid("conversation_remark");
        const QString text =
            remark.is_string() ? toQString(remark.get<std::string>()).trimmed() : QString();
        if (text.size() > kMaxRemark)
            throw fields.invalid("conversation_remark");
        saved.remark = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    // Taken from the peer's user record on each update, so the saved id follows that record.
    saved.providerId = peer->imUserId;
    saved.version += 1;
    m.world.conversationPreferences.save(userId, saved);
    return Reply::data(preferenceJson(friendUserId, saved));
}
} // namespace

void addFriendRoutes(Router &router, EndpointContext &context)
{
    // The handlers keep this pointer, so the context must outlive the routes.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/friends"), Access::SignedIn,
               [m](const RouteContext &r) { return friends(*m, r); });
    router.add("DELETE", QStringLiteral("/api/v1/friends/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return removeFriend(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/me/friends/{id}/conversation_preferences"),
               Access::SignedIn,
               [m](const RouteContext &r) { return conversationPreference(*m, r); });
    router.add("PUT", QStringLiteral("/api/v1/me/friends/{id}/conversation_preferences"),
               Access::SignedIn,
               [m](const RouteContext &r) { return updateConversationPreference(*m, r); });
    addFriendRequestRoutes(router, context);
}

} // namespace orvat::standin
