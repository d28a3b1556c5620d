/*
 * Makes the companion repository for the current session and runs the shared reads on it, from
 * status and products to bookings, messages and the calendar. A loader first watches what its
 * answer depends on, then starts one repository call and awaits it, so a change in what it watched
 * leads to a fresh read. The status read differs: it can end without a request, and it reloads
 * itself when the application comes back to the foreground.
 */
#include "companion_providers.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/client/session_read_scope.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"

#include <QHashFunctions>

namespace orvat {

namespace {
// The status is only worth asking for a signed-in user past the profile step.
bool statusReadable(const SessionState &session)
{
    // Both conditions must hold: a signed-in user whose next step is still "complete_profile"
    // gives false.
    return session.isAuthenticated() && session.nextStep != QStringLiteral("complete_profile");
}

void reloadOnResume(Ref &ref)
{
    // The provider gives null unless the host overrides it; the status then loads as usual but
    // isn't refreshed on resume.
    AppLifecycle *lifecycle = ref.read(appLifecycleProvider);
    if (!lifecycle)
        return;
    // The lifecycle is also the context object, so the connection ends with it if it goes first.
    const auto connection = QObject::connect(
        lifecycle, &AppLifecycle::stateChanged, lifecycle, [ref](AppLifecycleState state) {
            // The callback keeps its own copy of the ref, which may outlast the provider's state,
            // so mounted() is asked before invalidating.
            if (state == AppLifecycleState::Resumed && ref.mounted())
                ref.invalidateSelf();
        });
    // Each run of the loader connects anew; without this, old connections would pile up and go on
    // firing.
    ref.onDispose([connection] { QObject::disconnect(connection); });
}
} // namespace

std::shared_ptr<CompanionRepository> makeCompanionRepository(Ref &ref)
{
    // The scope supplies the check whether the session still holds and the token that cancels its
    // requests. Both go into the repository, so it is bound to the session it was made for.
    SessionReadScope scope = watchSessionReadScope(ref);
    const NetworkClient client = *ref.watch(networkClientProvider);
    // Moving isCurrent out leaves cancelToken untouched, as they are separate members of the
    // scope.
    return std::make_shared<NetworkCompanionRepository>(client, std::move(scope.isCurrent),
                                                        scope.cancelToken);
}

QCoro::Task<CompanionStatus> loadCompanionStatus(Ref ref)
{
    // The identity is watched on its own because the flag below can stay true when one signed-in
    // user replaces another.
    ref.watch(sessionIdentityProvider);
    // Only the derived flag is watched, not the whole session state. When it is false the answer
    // is a default status and no request is made.
    if (!ref.watch(sessionStoreProvider.select(statusReadable)))
        co_return CompanionStatus{};
    // Comes after the check, so a resume reloads nothing while the status can't be read.
    reloadOnResume(ref);
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->status();
    const CompanionStatus status = co_await std::move(pending);
    co_return status;
}

QCoro::Task<CompanionPage<CompanionProduct>> loadCompanionProducts(Ref ref)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->products();
    CompanionPage<CompanionProduct> page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionProduct> loadCompanionProduct(Ref ref, QString productId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    // The id is the coroutine's own copy, so it can be moved into the call.
    auto pending = repository->product(std::move(productId));
    CompanionProduct product = co_await std::move(pending);
    co_return product;
}

QCoro::Task<CompanionPage<CompanionProduct>> loadCompanionDemandOptions(Ref ref)
{
    // The identity's value isn't used; watching it ties these options to the signed-in user, so
    // another identity loads them again.
    ref.watch(sessionIdentityProvider);
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->demandOptions();
    CompanionPage<CompanionProduct> page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionDirectDemandOptions> loadCompanionDirectDemandOptions(Ref ref)
{
    ref.watch(sessionIdentityProvider);
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->directDemandOptions();
    CompanionDirectDemandOptions options = co_await std::move(pending);
    co_return options;
}

QCoro::Task<CompanionBooking> loadCompanionBooking(Ref ref, QString bookingId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->booking(std::move(bookingId));
    CompanionBooking booking = co_await std::move(pending);
    co_return booking;
}

QCoro::Task<CompanionPage<CompanionChange>> loadCompanionChanges(Ref ref, QString bookingId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->changes(std::move(bookingId));
    CompanionPage<CompanionChange> page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionPage<CompanionCancellationRequest>>
loadCompanionCancellationRequests(Ref ref, QString bookingId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->cancellationRequests(std::move(bookingId));
    CompanionPage<CompanionCancellationRequest> page = co_await std::move(pending);
    co_return page;
}

size_t qHash(const CompanionMessagesQuery &query, size_t seed) noexcept
{
    // Presence and text of the cursor are hashed separately, so a first page without a cursor and
    // a query with an empty one, which compare unequal, needn't collide.
    return qHashMulti(seed, query.bookingId, query.cursor.has_value(),
                      query.cursor.value_or(QString()));
}

QCoro::Task<CompanionPage<CompanionMessage>> loadCompanionMessages(Ref ref,
                                                                   CompanionMessagesQuery query)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    // The query is held by value in the coroutine, so its strings stay alive until the await below
    // is over.
    auto pending = repository->messages(query.bookingId, query.cursor);
    CompanionPage<CompanionMessage> page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionProvider> loadCompanionProviderProfile(Ref ref)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->provider();
    CompanionProvider profile = co_await std::move(pending);
    co_return profile;
}

QCoro::Task<CompanionPage<CompanionCalendarEntry>> loadCompanionCalendar(Ref ref, QDateTime from)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    // The window is a fixed 31 days from the given instant and not a calendar month: from 1
    // February 2023 it reaches to 4 March at the same time of day.
    auto pending = repository->calendar(from, from.addDays(31));
    CompanionPage<CompanionCalendarEntry> page = co_await std::move(pending);
    co_return page;
}

} // namespace orvat
