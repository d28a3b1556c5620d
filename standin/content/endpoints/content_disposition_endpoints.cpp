/*
 * Lets signed-in authors read the moderation cases about their own content, either as the list for
 * one post or comment or as a single case by id. Both handlers take the author from the sign-in,
 * not from a request parameter, and shape the cases with moderationCaseJson.
 */
#include "http/endpoint_context.h"
#include "account/user_json.h"
#include "community/moderation_case_json.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {

class ContentDispositionRoutes
{
public:
    explicit ContentDispositionRoutes(EndpointContext &context)
        : m(context)
    {}

    // The signed-in author's cases about one post or comment, newest first.
    Reply ofTarget(const RouteContext &route) const
    {
        const QString type =
            route.request.queryValue(QStringLiteral("target_type")).value_or(QString());
        // A missing target_type has become an empty string by now, so it fails here just like an
        // unknown one.
        if (type != QLatin1String("post") && type != QLatin1String("comment"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 target_type 无效"));
        const auto targetId = queryId(route.request, QStringLiteral("target_id"), false);
        // An absent id comes back as an empty optional and is refused here, before the dereference
        // below.
        if (!targetId)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 target_id 缺失"));
        OrderedJson items = OrderedJson::array();
        // The author is part of the lookup, so a target without cases for this account gives an
        // empty list and not an error.
        for (const ModerationCaseRecord &c :
             m.world.content.moderationCases.ofTarget(route.auth().userId, type, *targetId))
            items.push_back(moderationCaseJson(c, false));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        return Reply::data(data);
    }

    // Another author's case is answered as if it did not exist.
    Reply one(const RouteContext &route) const
    {
        const auto found = m.world.content.moderationCases.find(pathId(route.params.value(0)));
        if (!found || found->authorUserId != route.auth().userId)
            throw ApiError::notFound(QStringLiteral("处置记录不存在"));
        return Reply::data(moderationCaseJson(*found, false));
    }

private:
    EndpointContext &m;
};

} // namespace

// The shared pointer captured by both handlers keeps the routes object alive; the context it
// refers to must outlive them.
void addContentDispositionRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<ContentDispositionRoutes>(context);
    const auto base = QStringLiteral("/api/v1/me/content-dispositions");
    router.add("GET", base, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->ofTarget(r); });
    router.add("GET", base + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->one(r); });
}

} // namespace orvat::standin
