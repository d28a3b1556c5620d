/*
 * Lists the account's service records in pages, returns a single one and files appeals against
 * them. Each store call takes the signed-in user's id, with the record id beside it where one
 * record is meant. Reads go straight to the store, while an appeal is guarded against repeats and
 * runs in a transaction.
 */
#include "companion_history_endpoints.h"

#include "endpoint_context.h"
#include "http/json_body.h"
#include "query_values.h"
#include "social/idempotent_request.h"
#include "social/social_errors.h"
#include "store/companion_history.h"
#include "store/database.h"

namespace orvat::standin {

namespace {

constexpr int kPage = 20;
constexpr int kMaxPage = 50;

Reply list(const EndpointContext &m, const RouteContext &route)
{
    const Request &request = route.request;
    const int limit =
        request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kPage;
    const UserRecord user = m.currentUser(route);
    // Used both to read the incoming cursor and to write the next one; if the two differed, paging
    // would break after the first page.
    const QString scope = QStringLiteral("companion:history:%1").arg(user.id);
    const auto after = m.world.content.cursors.fromQuery(request, scope, 1);
    const qint64 start = after ? after->value(0) : 0;

    const QList<OrderedJson> all = CompanionHistory(m.world.db()).segments(user.id);
    OrderedJson items = OrderedJson::array();
    qint64 index = start;
    // With 25 records and a limit of 10, the pages end at 10, 20 and 25; the first two hand out
    // their end as the cursor and the last gives null.
    for (; index < all.size() && items.size() < size_t(limit); ++index)
        items.push_back(all[int(index)]);
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] =
        index < all.size()
            ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, {index})))
            : OrderedJson(nullptr);
    return Reply::data(data);
}

Reply one(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    // The path id is passed on as text, and a record not found for this user gives one and the
    // same answer whatever the cause.
    const auto segment = CompanionHistory(m.world.db()).segment(user.id, route.params.value(0));
    if (!segment)
        throw ApiError::notFound(QStringLiteral("服务记录不存在"));
    return Reply::data(*segment);
}

// A repeated request returns its first answer before the body is even read, so it can't file a
// second appeal.
Reply appeal(const EndpointContext &m, const RouteContext &route)
{
    IdempotentRequest idempotent(m.world, route);
    if (auto replay = idempotent.replay())
        return *replay;
    const UserRecord user = m.currentUser(route);
    const Json body = jsonObjectBody(route.request);
    const auto reason = body.find("reason");
    // The end test must come first, since the iterator can't be read when the key is missing. A
    // null or a number is refused with the same message, while an empty text passes here and goes
    // on to appeal().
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
    // Recorded before the commit, so the appeal and the answer a resend needs are stored together.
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
