#pragma once

#include "app/models/companion/companion_booking.h"
#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

// Which page of bookings to read: the viewer's side of the orders ("buyer"
// or "provider") and the cursor of a further page.
struct CompanionBookingQuery
{
    QString scope;
    std::optional<QString> cursor;

    static CompanionBookingQuery buyerFirstPage() { return {QStringLiteral("buyer"), {}}; }

    friend bool operator==(const CompanionBookingQuery &, const CompanionBookingQuery &) = default;
};

size_t qHash(const CompanionBookingQuery &query, size_t seed = 0) noexcept;

// One page of the viewer's bookings, without a status group, through the
// session's repository.
QCoro::Task<CompanionBookingPage> loadCompanionBookings(Ref ref, CompanionBookingQuery query);
inline const FutureProviderFamily<CompanionBookingPage, CompanionBookingQuery>
    companionBookingsProvider(loadCompanionBookings, AutoDispose);

// A page of bookings of one status group ("all" reads them all).
struct CompanionFilteredBookingQuery
{
    QString scope;
    std::optional<QString> cursor;
    QString statusGroup;

    friend bool operator==(const CompanionFilteredBookingQuery &,
                           const CompanionFilteredBookingQuery &) = default;
};

size_t qHash(const CompanionFilteredBookingQuery &query, size_t seed = 0) noexcept;

QCoro::Task<CompanionBookingPage>
loadCompanionFilteredBookings(Ref ref, CompanionFilteredBookingQuery query);
inline const FutureProviderFamily<CompanionBookingPage, CompanionFilteredBookingQuery>
    companionFilteredBookingsProvider(loadCompanionFilteredBookings, AutoDispose);

} // namespace orvat
