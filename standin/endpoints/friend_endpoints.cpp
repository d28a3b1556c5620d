/*
 * Answers two signed-in reads about an account's friends: the paged list, and the settings of its
 * private conversation with one friend. The list joins friendship entries with user records to
 * build its items, while the settings fall back to defaults when nothing is saved. Both take the
 * account from route.auth(), not from a request parameter.
 */
#include "endpoint_context.h"
#include "model/user_json.h"
#include "query_values.h"

namespace orvat::standin {

namespace {
constexpr int kFriendPage = 50;

// A missing nickname gives "nickname" null but "nickname_sort_key" an empty string, so the sort
// key is a string in either case.
OrderedJson friendJson(const UserRecord &user, qint64 acceptedAt)
{
    const QString nickname = user.nickname.value_or(QString());
    OrderedJson item = OrderedJson::object();
    item["friend_user_id"] = user.id;
    item["nickname"] = user.nickname ? OrderedJson(toStdString(nickname)) : OrderedJson();
    item["avatar_url"] = user.avatarUrl ? OrderedJson(toStdString(*user.avatarUrl)) : OrderedJson();
    item["im_user_id"] = toStdString(user.imUserId);
    item["nickname_sort_key"] = toStdString(nickname);
    item["sorv_handle"] = toStdString(user.sorvHandle);
    item["bio"] = nullptr;
    item["accepted_at"] = isoUtc(acceptedAt);
    return item;
}

// The account's friends in id order; the cursor is the last friend's id.
Reply friends(const EndpointContext &m, const RouteContext &route)
{
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kFriendPage);
    const Friendships::Page page = m.world.friendships.after(route.auth().userId, cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const Friendships::Friend &entry : page.items) {
        // A friend without a user record is left out, so a page can hold fewer items than its
        // limit.
        if (const auto user = m.world.users.byId(entry.userId))
            items.push_back(friendJson(*user, entry.acceptedAt));
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // Taken from the friendship page, not from the items built above, so skipped friends still
    // move the cursor on: entries 7, 9 and 12 with no record for 12 give two items and the cursor
    // "12". last() needs a non-empty page.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().userId).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

// What the account set for its private conversation with a friend; the
// defaults until it sets something.
Reply conversationPreference(const EndpointContext &m, const RouteContext &route)
{
    const qint64 friendUserId = pathId(route.params.value(0));
    // Checked first, so an id without an account gets 404 and not a set of defaults.
    if (!m.world.users.byId(friendUserId))
        throw ApiError::notFound(QStringLiteral("好友不存在"));
    const ConversationPreference saved =
        m.world.conversationPreferences
            .find(route.auth().userId, QStringLiteral("c2c"), friendUserId)
            .value_or(ConversationPreference{});
    OrderedJson data = OrderedJson::object();
    data["friend_user_id"] = friendUserId;
    data["mute_notifications"] = saved.muteNotifications;
    data["pinned"] = saved.pinned;
    data["conversation_remark"] =
        saved.remark ? OrderedJson(toStdString(*saved.remark)) : OrderedJson();
    data["version"] = saved.version;
    return Reply::data(data);
}
} // namespace

void addFriendRoutes(Router &router, EndpointContext &context)
{
    // The handlers keep this pointer, so the context must outlive the router's use of them.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/friends"), Access::SignedIn,
               [m](const RouteContext &r) { return friends(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/me/friends/{id}/conversation_preferences"),
               Access::SignedIn,
               [m](const RouteContext &r) { return conversationPreference(*m, r); });
}

} // namespace orvat::standin
