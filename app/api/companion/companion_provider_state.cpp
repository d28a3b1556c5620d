/*
 * Loads the service person's dashboard, order lists and single open requests through the companion
 * repository. The tab of an order query picks the endpoint as well as the parameters, and both
 * kinds of list are parsed into the same booking page.
 */
#include "companion_provider_state.h"

#include "companion_providers.h"

#include <QHashFunctions>

namespace orvat {

namespace {

// Hands the object back unparsed, since read() takes a parser and the dashboard is kept as plain
// JSON.
Json dashboardOf(const Json &object)
{
    return object;
}

} // namespace

size_t qHash(const CompanionProviderOrdersQuery &query, size_t seed) noexcept
{
    // The cursor's presence is hashed apart from its text. A missing date hashes like a null
    // QDate, which costs at most a collision, as operator== still tells them apart.
    return qHashMulti(seed, query.cursor.value_or(QString()), query.cursor.has_value(),
                      query.serviceDate.value_or(QDate()), query.tab);
}

QCoro::Task<Json> loadCompanionProviderDashboard(Ref ref)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->read("/provider/dashboard", &dashboardOf);
    Json dashboard = co_await std::move(pending);
    co_return dashboard;
}

QCoro::Task<CompanionBookingPage> loadCompanionProviderOrders(Ref ref,
                                                              CompanionProviderOrdersQuery query)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    const bool available = query.tab == kCompanionProviderAvailableTab;
    QueryParameters parameters = QueryParameters::object();
    // Open requests go without a scope. The tab "provider" on 2024-05-01 asks "/bookings" with
    // scope "provider", limit 20 and service_date "2024-05-01".
    if (!available)
        parameters["scope"] = toStdString(query.tab);
    parameters["limit"] = 20;
    if (query.serviceDate)
        parameters["service_date"] = toStdString(query.serviceDate->toString(Qt::ISODate));
    if (query.cursor)
        parameters["cursor"] = toStdString(*query.cursor);
    auto pending = repository->page(available ? "/open-requests" : "/bookings",
                                    &CompanionBooking::fromJson, std::move(parameters));
    CompanionBookingPage page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionBooking> loadCompanionRequest(Ref ref, QString requestId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    CompanionPath path("/open-requests");
    // An empty or dotted id only marks the path here; the exception comes when its text is taken.
    path.id(requestId);
    auto pending = repository->read(std::move(path), &CompanionBooking::fromJson);
    CompanionBooking booking = co_await std::move(pending);
    co_return booking;
}

} // namespace orvat
