/*
 * Lets a test look up and steer what became of filed reports: list an account's reports, answer
 * one, or make the account's own list read fail. Each handler turns the request into a few checked
 * values and hands them to a ReportOutcomes built for that call on the shared world database.
 * Nothing is kept between requests, so a decision or refusal set here lasts because it is a row
 * there.
 */
#include "report_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/query_values.h"
#include "http/json_body.h"
#include "social/social_errors.h"
#include "report_outcomes.h"

#include <QStringList>

namespace orvat::standin {

namespace {

// ofReporter has no unlimited form, so this serves as the page size. The list holds at most the
// 1000 newest reports, and hasMore is not passed on.
constexpr int kListAll = 1000;

Reply list(EndpointContext &m, const RouteContext &route)
{
    const QString phone = route.request.queryValue(QStringLiteral("phone")).value_or(QString());
    const UserRecord user = controlAccount(m, phone);
    const auto page = ReportOutcomes(m.world.db()).ofReporter(user.id, std::nullopt, kListAll);
    OrderedJson items = OrderedJson::array();
    for (const ReportStatusRecord &record : page.items) {
        OrderedJson item = OrderedJson::object();
        item["id"] = record.id;
        item["target_type"] = toStdString(record.targetType);
        item["target_id"] = record.targetId;
        item["status"] = toStdString(record.status);
        items.push_back(item);
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    return Reply::data(data);
}

Reply decide(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const qint64 reportId = pathId(route.params.value(0));
    ReportOutcomes outcomes(m.world.db());
    // decide() writes a row without checking that the report exists, so an unknown id has to be
    // answered here.
    if (!outcomes.reporterOf(reportId))
        throw ApiError::notFound(QStringLiteral("举报记录不存在"));
    // The order carries meaning: the entries from index 2 on count as decided. A new status must
    // go on the right side of that border.
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("processing"),
                                      QStringLiteral("accepted"), QStringLiteral("rejected"),
                                      QStringLiteral("closed")};
    const QString status = fields.text("status", 16);
    if (!statuses.contains(status))
        throw fields.invalid("status");
    std::optional<QString> note = fields.optionalText("note", 500);
    // A note of blanks alone is stored as no note. A note with text keeps its outer spaces.
    if (note && note->trimmed().isEmpty())
        note.reset();
    // "processing" has index 1 and gets no handled time; "rejected" has index 3 and gets the
    // current time. Moving a decided report back to "pending" therefore clears its time too.
    const bool decided = statuses.indexOf(status) >= 2;
    outcomes.decide(reportId, status, note, decided ? std::optional(m.now()) : std::nullopt);
    OrderedJson data = OrderedJson::object();
    data["id"] = reportId;
    data["status"] = toStdString(status);
    return Reply::data(data);
}

Reply refuseList(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const UserRecord user = controlAccount(m, Fields(body).text("phone", 32));
    std::optional<int> status;
    // A missing status and an explicit null both leave the optional empty, which lifts the
    // refusal.
    if (const auto value = body.find("status"); value != body.end() && !value->is_null()) {
        // The type is tested before the value is read, so a string or 403.0 is refused as invalid.
        if (!value->is_number_integer() ||
            (value->get<qint64>() != 403 && value->get<qint64>() != 404))
            throw Fields(body).invalid("status");
        status = int(value->get<qint64>());
    }
    ReportOutcomes(m.world.db()).setListRefusal(user.id, status);
    OrderedJson data = OrderedJson::object();
    data["user_id"] = user.id;
    data["status"] = status ? OrderedJson(*status) : OrderedJson();
    return Reply::data(data);
}

} // namespace

void addReportControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/control/reports"), Access::Public,
               [m](const RouteContext &r) { return list(*m, r); });
    router.add("POST", QStringLiteral("/control/reports/{id}/decision"), Access::Public,
               [m](const RouteContext &r) { return decide(*m, r); });
    router.add("PUT", QStringLiteral("/control/reports/list-refusal"), Access::Public,
               [m](const RouteContext &r) { return refuseList(*m, r); });
}

} // namespace orvat::standin
