/*
 * Loads pages of bookings, with or without a status group, through the one bookings() call of the
 * companion repository. The two query types are the keys of their provider families, so each needs
 * a hash that agrees with its operator==.
 */
#include "companion_bookings_provider.h"

#include "companion_providers.h"

#include <QHashFunctions>

namespace orvat {

size_t qHash(const CompanionBookingQuery &query, size_t seed) noexcept
{
    return qHashMulti(seed, query.scope, query.cursor.has_value(),
                      query.cursor.value_or(QString()));
}

QCoro::Task<CompanionBookingPage> loadCompanionBookings(Ref ref, CompanionBookingQuery query)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    // No status group is sent along here; the filtered loader below passes its own.
    auto pending = repository->bookings(query.scope, query.cursor, std::nullopt);
    CompanionBookingPage page = co_await std::move(pending);
    co_return page;
}

size_t qHash(const CompanionFilteredBookingQuery &query, size_t seed) noexcept
{
    // The status group is part of the key, so two groups of the same scope and cursor are kept
    // apart.
    return qHashMulti(seed, query.scope, query.cursor.has_value(), query.cursor.value_or(QString()),
                      query.statusGroup);
}

QCoro::Task<CompanionBookingPage> loadCompanionFilteredBookings(Ref ref,
                                                                CompanionFilteredBookingQuery query)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->bookings(query.scope, query.cursor, query.statusGroup);
    CompanionBookingPage page = co_await std::move(pending);
    co_return page;
}

} // namespace orvat
