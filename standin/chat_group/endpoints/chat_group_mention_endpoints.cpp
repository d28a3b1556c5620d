/*
 * Serves the people a group member can choose from when mentioning someone, filtered by keyword
 * and paged by user id. The one handler reads the query, checks that the group is active and the
 * caller is in it, then turns a page of members into JSON.
 */
#include "http/endpoint_context.h"
#include "chat_group/chat_group_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"

namespace orvat::standin {

namespace {

constexpr int kCandidatePage = 20;
constexpr qsizetype kMaxKeyword = 64;

// The group's other active members, in id order, for one of its members.
Reply mentionCandidates(const EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const QString keyword =
        route.request.queryValue(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kMaxKeyword)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 keyword 无效"));
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kCandidatePage);
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    requireMember(m.world, group, userId);

    // The page may hold the caller, who is dropped only below, so a limit of 20 can yield 19 items
    // while more follow.
    const auto page =
        m.world.social.groups.members(groupId, std::nullopt, keyword.toLower(), cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const ChatGroupMember &member : page.items) {
        if (member.userId != userId)
            items.push_back(chatGroupMemberJson(m.world, member, m.now()));
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // The cursor comes from the unfiltered page. Taken from the items sent, it would be missing
    // when the caller was the only member on a page with more to come.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().userId).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

} // namespace

void addChatGroupMentionRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps this pointer, so the context must live as long as the router can call it.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/chat-groups/{id}/mention-candidates"),
               Access::SignedIn, [m](const RouteContext &r) { return mentionCandidates(*m, r); });
}

} // namespace orvat::standin
