#include "endpoint_context.h"
#include "query_values.h"

namespace orvat::standin {

namespace {
constexpr int kGroupPage = 50;

// The account's chat groups. No chat group exists in this world yet, so
// every account has none; the query is still checked as the service does.
Reply myGroups(const RouteContext &route)
{
    const auto status = route.request.queryValue(QStringLiteral("status"));
    if (status && *status != QLatin1String("active"))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
    queryId(route.request, QStringLiteral("cursor"), false);
    queryLimit(route.request, kGroupPage);
    const auto providerGroupId = route.request.queryValue(QStringLiteral("provider_group_id"));
    if (providerGroupId && (providerGroupId->trimmed().isEmpty() || providerGroupId->size() > 128))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 provider_group_id 无效"));
    OrderedJson data = OrderedJson::object();
    data["items"] = OrderedJson::array();
    data["next_cursor"] = nullptr;
    data["has_more"] = false;
    return Reply::data(data);
}
} // namespace

void addChatGroupRoutes(Router &router, EndpointContext &)
{
    router.add("GET", QStringLiteral("/api/v1/me/chat-groups"), Access::SignedIn, myGroups);
}

} // namespace orvat::standin
