#pragma once

#include "app/models/companion/companion_booking.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QDate>
#include <QString>
#include <optional>

namespace orvat {

// The reads the service person's pages share; each drops its state when no
// screen watches it.

// The workbench counts (GET /provider/dashboard): the reply's data object,
// read by companionDashboardCount().
QCoro::Task<Json> loadCompanionProviderDashboard(Ref ref);
inline const FutureProvider<Json> companionProviderDashboardProvider(loadCompanionProviderDashboard,
                                                                     AutoDispose);

// The open requests ("available", from /open-requests) or the service
// person's own orders (any other tab, from /bookings with that scope).
inline constexpr QLatin1StringView kCompanionProviderAvailableTab{"available"};
inline constexpr QLatin1StringView kCompanionProviderOwnTab{"provider"};

// One page of a workbench list: 20 orders on the service date (Beijing)
// when one is chosen, after `cursor` when given.
struct CompanionProviderOrdersQuery
{
    std::optional<QString> cursor;
    std::optional<QDate> serviceDate;
    QString tab;

    friend bool operator==(const CompanionProviderOrdersQuery &,
                           const CompanionProviderOrdersQuery &) = default;
};
size_t qHash(const CompanionProviderOrdersQuery &query, size_t seed = 0) noexcept;

QCoro::Task<CompanionBookingPage> loadCompanionProviderOrders(Ref ref,
                                                              CompanionProviderOrdersQuery query);
inline const FutureProviderFamily<CompanionBookingPage, CompanionProviderOrdersQuery>
    companionProviderOrdersProvider(loadCompanionProviderOrders, AutoDispose);

// One open request (GET /open-requests/{id}).
QCoro::Task<CompanionBooking> loadCompanionRequest(Ref ref, QString requestId);
inline const FutureProviderFamily<CompanionBooking, QString>
    companionRequestProvider(loadCompanionRequest, AutoDispose);

} // namespace orvat
