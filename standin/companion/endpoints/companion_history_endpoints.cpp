/*
 * Lets a service person list their own segments, open one and file an appeal on it. Each handler
 * finds the signed-in user first or, for an appeal, right after the replay check, and passes that
 * user's id to CompanionHistory with every lookup. The appeal runs its own idempotency and
 * transaction steps instead of going through companionWrite.
 */
#include "companion_history_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_history.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

constexpr int kPage = 20;

Reply list(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    return companionPage(m, route, QStringLiteral("history"), kPage,
                         CompanionHistory(m.world.db()).segments(user.id));
}

Reply one(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    const auto segment = CompanionHistory(m.world.db()).segment(user.id, route.params.value(0));
    // The lookup takes both the user and the segment id, so a segment it does not find for this
    // user gets the same answer as an unknown id.
    if (!segment)
        throw ApiError::notFound(QStringLiteral("服务记录不存在"));
    return Reply::data(*segment);
}

Reply appeal(const EndpointContext &m, const RouteContext &route)
{
    IdempotentRequest idempotent(m.world, route);
    // Comes before the body is read, so a retry gets its first answer without being checked or
    // filed again.
    if (auto replay = idempotent.replay())
        return *replay;
    const UserRecord user = m.currentUser(route);
    const Json body = jsonObjectBody(route.request);
    const auto reason = body.find("reason");
    // Checks only that the reason is there and is a string; its content is left to
    // CompanionHistory::appeal.
    if (reason == body.end() || !reason->is_string())
        throw ApiError::invalidParameter(QStringLiteral("请填写申诉说明"));
    Database::Transaction transaction(m.world.db());
    const CompanionSegmentAppeal filed =
        CompanionHistory(m.world.db())
            .appeal(user.id, route.params.value(0),
                    QString::fromStdString(reason->get<std::string>()), m.now());
    OrderedJson data = OrderedJson::object();
    data["id"] = toStdString(filed.id);
    data["status"] = toStdString(filed.status);
    // Made before the commit, so the appeal and the answer kept for its key are stored together. A
    // retry then never finds one without the other.
    Reply reply = idempotent.answer(data, m.now());
    transaction.commit();
    return reply;
}

} // namespace

void addCompanionHistoryRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    const QString base = QStringLiteral("/api/v1/companion/provider/history");
    router.add("GET", base, Access::SignedIn, [m](const RouteContext &r) { return list(*m, r); });
    router.add("GET", base + QStringLiteral("/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return one(*m, r); });
    router.add("POST", base + QStringLiteral("/{id}/appeals"), Access::SignedIn,
               [m](const RouteContext &r) { return appeal(*m, r); });
}

} // namespace orvat::standin
