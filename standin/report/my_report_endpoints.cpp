/*
 * Serves an account the reports it filed, as a paged list or one at a time. Each request takes the
 * user id from its sign-in and passes it to the report query, then writes the records out through
 * one shared JSON form. The list is paged by a cursor holding the last id shown, encoded and read
 * back under the same per-account scope.
 */
#include "my_report_endpoints.h"

#include "http/endpoint_context.h"
#include "http/api_error.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "report_outcomes.h"

namespace orvat::standin {

namespace {

constexpr int kReportPage = 20;
constexpr int kMaxReportPage = 50;

OrderedJson reportJson(const ReportStatusRecord &record)
{
    OrderedJson item = OrderedJson::object();
    item["id"] = record.id;
    item["status"] = toStdString(record.status);
    item["reason_code"] = toStdString(record.reasonCode);
    // A missing note becomes an empty string, while a missing handling time below becomes null;
    // the keys are there either way.
    item["reason_note"] = toStdString(record.reasonNote.value_or(QString()));
    item["decision_reason_note"] = toStdString(record.decisionNote.value_or(QString()));
    item["created_at"] = isoUtc(record.createdAt);
    item["handled_at"] = record.handledAt ? OrderedJson(isoUtc(*record.handledAt)) : OrderedJson();
    return item;
}

// The account's own reports, newest first; nobody reads another's.
class MyReportRoutes
{
public:
    explicit MyReportRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply list(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        ReportOutcomes outcomes(m.world.db());
        // A refusal of 403, for example, gives the error code 40301.
        if (const auto refusal = outcomes.listRefusal(userId))
            throw ApiError(*refusal, qint64(*refusal) * 100 + 1,
                           QStringLiteral("暂无权限查看举报记录"));
        const QString scope = QStringLiteral("me:reports:%1").arg(userId);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 1);
        // Without a limit in the query the page size is 20; a given one goes through queryLimit
        // with 50 as its maximum.
        const int limit = route.request.queryValue(QStringLiteral("limit"))
                              ? queryLimit(route.request, kMaxReportPage)
                              : kReportPage;
        const ReportOutcomes::Page page = outcomes.ofReporter(
            userId, after ? std::optional(after->value(0)) : std::nullopt, limit);
        OrderedJson items = OrderedJson::array();
        for (const ReportStatusRecord &record : page.items)
            items.push_back(reportJson(record));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["has_more"] = page.hasMore;
        // With hasMore set the page must hold at least one item, since last() needs one. If the
        // page ends at id 71, the cursor carries 71 and the next request passes it to ofReporter.
        data["next_cursor"] =
            page.hasMore ? OrderedJson(toStdString(m.world.content.cursors.encode(
                               scope, {page.items.last().id})))
                         : OrderedJson();
        return Reply::data(data);
    }

    Reply detail(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const qint64 reportId = pathId(route.params.value(0));
        // The lookup takes both ids, and an empty result gives the same not-found answer whatever
        // the reason.
        const auto record = ReportOutcomes(m.world.db()).find(userId, reportId);
        if (!record)
            throw ApiError::notFound(QStringLiteral("举报记录不存在"));
        return Reply::data(reportJson(*record));
    }

private:
    EndpointContext &m;
};

} // namespace

void addMyReportRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<MyReportRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/reports"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->list(r); });
    router.add("GET", QStringLiteral("/api/v1/me/reports/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->detail(r); });
}

} // namespace orvat::standin
