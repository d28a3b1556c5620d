/*
 * Moves a segment appeal to another status on the control's order. The handler checks the whole
 * body before it opens a transaction, hands the change to CompanionHistory and commits only if an
 * appeal was found. The answer repeats the id and status of the request; nothing is read back from
 * the database.
 */
#include "companion_history_control.h"

#include "http/character_count.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "companion/companion_history.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

constexpr int kMaxResolution = 500;

Reply settle(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    // A missing key and a JSON null both give nullopt, so a null status fails the check below
    // while a null resolution counts as empty. A number or other non-string is refused here.
    const auto text = [&body](const char *key) -> std::optional<QString> {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            throw ApiError::invalidParameter(QStringLiteral("%1 无效").arg(QLatin1String(key)));
        return QString::fromStdString(it->get<std::string>());
    };
    const QString status = text("status").value_or(QString());
    if (status != QLatin1String("review_pending") && status != QLatin1String("resolved") &&
        status != QLatin1String("closed"))
        throw ApiError::invalidParameter(QStringLiteral("status 无效"));
    // Trimmed before it is counted, so 500 characters with spaces around them still pass.
    const QString resolution = text("resolution").value_or(QString()).trimmed();
    if (characterCount(resolution) > kMaxResolution)
        throw ApiError::invalidParameter(QStringLiteral("resolution 过长"));
    Database::Transaction transaction(m.world.db());
    if (!CompanionHistory(m.world.db()).settleAppeal(route.params.value(0), status, resolution))
        throw ApiError::notFound(QStringLiteral("申诉不存在"));
    transaction.commit();
    OrderedJson data = OrderedJson::object();
    data["id"] = toStdString(route.params.value(0));
    data["status"] = toStdString(status);
    return Reply::data(data);
}

} // namespace

void addCompanionHistoryControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps this pointer, so the context must outlive the route.
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/companion/history-appeals/{id}"), Access::Public,
               [m](const RouteContext &r) { return settle(*m, r); });
}

} // namespace orvat::standin
