#pragma once

#include "companion_repository.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <memory>

namespace orvat {

// The repository of the signed-in session: rebuilt when the session identity,
// the signed-in state or the termination barrier changes, which cancels the
// reads of the one before.
std::shared_ptr<CompanionRepository> makeCompanionRepository(Ref &ref);
inline const Provider<std::shared_ptr<CompanionRepository>>
    companionRepositoryProvider(makeCompanionRepository, AutoDispose);

// The companion switches of the signed-in user; all off, without asking the
// service, while signed out or before the profile is complete. Read again each
// time the application returns to the foreground; invalidating it reloads it.
QCoro::Task<CompanionStatus> loadCompanionStatus(Ref ref);
inline const FutureProvider<CompanionStatus> companionStatusProvider(loadCompanionStatus,
                                                                     AutoDispose);

// The shared companion reads; each drops its state when no screen watches it.

QCoro::Task<CompanionPage<CompanionProduct>> loadCompanionProducts(Ref ref);
inline const FutureProvider<CompanionPage<CompanionProduct>>
    companionProductsProvider(loadCompanionProducts, AutoDispose);

QCoro::Task<CompanionProduct> loadCompanionProduct(Ref ref, QString productId);
inline const FutureProviderFamily<CompanionProduct, QString>
    companionProductProvider(loadCompanionProduct, AutoDispose);

// The buyer-offer form's pricing rules; one read per session identity.
QCoro::Task<CompanionPage<CompanionProduct>> loadCompanionDemandOptions(Ref ref);
inline const FutureProvider<CompanionPage<CompanionProduct>>
    companionDemandOptionsProvider(loadCompanionDemandOptions, AutoDispose);

// What a direct demand may ask for; one read per session identity.
QCoro::Task<CompanionDirectDemandOptions> loadCompanionDirectDemandOptions(Ref ref);
inline const FutureProvider<CompanionDirectDemandOptions>
    companionDirectDemandOptionsProvider(loadCompanionDirectDemandOptions, AutoDispose);

// One booking, from the v2 base.
QCoro::Task<CompanionBooking> loadCompanionBooking(Ref ref, QString bookingId);
inline const FutureProviderFamily<CompanionBooking, QString>
    companionBookingProvider(loadCompanionBooking, AutoDispose);

// The trip changes of one booking.
QCoro::Task<CompanionPage<CompanionChange>> loadCompanionChanges(Ref ref, QString bookingId);
inline const FutureProviderFamily<CompanionPage<CompanionChange>, QString>
    companionChangesProvider(loadCompanionChanges, AutoDispose);

// The negotiated cancellation requests of one booking.
QCoro::Task<CompanionPage<CompanionCancellationRequest>>
loadCompanionCancellationRequests(Ref ref, QString bookingId);
inline const FutureProviderFamily<CompanionPage<CompanionCancellationRequest>, QString>
    companionCancellationRequestsProvider(loadCompanionCancellationRequests, AutoDispose);

// One page of a booking's service messages.
struct CompanionMessagesQuery
{
    QString bookingId;
    std::optional<QString> cursor;

    friend bool operator==(const CompanionMessagesQuery &,
                           const CompanionMessagesQuery &) = default;
};
size_t qHash(const CompanionMessagesQuery &query, size_t seed = 0) noexcept;

QCoro::Task<CompanionPage<CompanionMessage>> loadCompanionMessages(Ref ref,
                                                                   CompanionMessagesQuery query);
inline const FutureProviderFamily<CompanionPage<CompanionMessage>, CompanionMessagesQuery>
    companionMessagesProvider(loadCompanionMessages, AutoDispose);

// The user's own service-person profile.
QCoro::Task<CompanionProvider> loadCompanionProviderProfile(Ref ref);
inline const FutureProvider<CompanionProvider>
    companionProviderProfileProvider(loadCompanionProviderProfile, AutoDispose);

// The service person's calendar from the given instant to 31 days later.
QCoro::Task<CompanionPage<CompanionCalendarEntry>> loadCompanionCalendar(Ref ref, QDateTime from);
inline const FutureProviderFamily<CompanionPage<CompanionCalendarEntry>, QDateTime>
    companionCalendarProvider(loadCompanionCalendar, AutoDispose);

} // namespace orvat
