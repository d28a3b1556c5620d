/*
 * Finds a group by the number people type in, and lets managers turn two of its options on or off.
 * The lookup only reads and answers with a list. The two switch routes share one function, which
 * gets the JSON key and a pointer to the matching bool member, so the body, role and version
 * checks are the same for both.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "chat_group/chat_group_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "http/if_match.h"

namespace orvat::standin {

namespace {

constexpr qsizetype kMaxGroupCode = 32;

// A group found by its number: only an active group whose IM side exists and
// whose managers let it be found that way.
Reply searchByCode(const EndpointContext &m, const RouteContext &route)
{
    // A missing parameter and a blank one both become the empty string here, so one check refuses
    // both. Length is taken after trimming.
    const QString code =
        route.request.queryValue(QStringLiteral("group_code")).value_or(QString()).trimmed();
    if (code.isEmpty() || code.size() > kMaxGroupCode)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 group_code 无效"));
    OrderedJson items = OrderedJson::array();
    // An unknown number and a group that may not be found give the same successful answer with
    // empty "items", so the caller can't tell them apart. The first match ends the scan.
    for (const ChatGroupRecord &group : m.world.social.groups.all()) {
        if (group.groupCode == code && group.isActive() && group.providerConfirmed &&
            group.searchByCodeEnabled) {
            items.push_back(chatGroupSummaryJson(m.world, group, route.auth().userId));
            break;
        }
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    return Reply::data(data);
}

// One of the group's switches, for its owner or an administrator, against
// the group version in "If-Match"; every change moves the version on.
Reply setSwitch(EndpointContext &m, const RouteContext &route, const char *key,
                bool ChatGroupRecord::*field)
{
    const Json body = jsonObjectBody(route.request);
    // Exactly one member may be sent: the right key together with a second one is refused too.
    if (body.size() != 1)
        throw Fields(body).invalid(key);
    const bool enabled = Fields(body).flag(key);
    const qint64 userId = route.auth().userId;
    ChatGroupRecord group = activeGroup(m.world, pathId(route.params.value(0)), userId);
    requireManager(m.world, group, userId);
    requireIfMatch(route.request, group.version,
                   QStringLiteral("群资料已在其他设备修改，请刷新后重试"));
    // Sending the value already stored writes nothing and keeps the version, say 7; a real change
    // stores 8.
    if (group.*field != enabled) {
        group.*field = enabled;
        group.version += 1;
        m.world.social.groups.update(group);
    }
    return Reply::data(chatGroupDetailJson(m.world, group, userId, m.now()));
}

} // namespace

void addChatGroupSearchRoute(Router &router, EndpointContext &context)
{
    // The handlers keep this pointer, so the context must outlive the routes.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/chat-groups/search"), Access::SignedIn,
               [m](const RouteContext &r) { return searchByCode(*m, r); });
}

void addChatGroupSwitchRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("PUT", QStringLiteral("/api/v1/chat-groups/{id}/discovery"), Access::SignedIn,
               [m](const RouteContext &r) {
                   return setSwitch(*m, r, "search_by_code_enabled",
                                    &ChatGroupRecord::searchByCodeEnabled);
               });
    router.add("PUT", QStringLiteral("/api/v1/chat-groups/{id}/read-receipts"), Access::SignedIn,
               [m](const RouteContext &r) {
                   return setSwitch(*m, r, "read_receipts_enabled",
                                    &ChatGroupRecord::readReceiptsEnabled);
               });
}

} // namespace orvat::standin
