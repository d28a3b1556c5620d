#include "companion_providers.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"

namespace orvat {

namespace {
// The status is only worth asking for a signed-in user past the profile step.
bool statusReadable(const SessionState &session)
{
    return session.isAuthenticated() && session.nextStep != QStringLiteral("complete_profile");
}

bool isAuthenticated(const SessionState &session)
{
    return session.isAuthenticated();
}

void reloadOnResume(Ref &ref)
{
    AppLifecycle *lifecycle = ref.read(appLifecycleProvider);
    if (!lifecycle)
        return;
    const auto connection = QObject::connect(
        lifecycle, &AppLifecycle::stateChanged, lifecycle, [ref](AppLifecycleState state) {
            if (state == AppLifecycleState::Resumed && ref.mounted())
                ref.invalidateSelf();
        });
    ref.onDispose([connection] { QObject::disconnect(connection); });
}
} // namespace

std::shared_ptr<CompanionRepository> makeCompanionRepository(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const bool authenticated = ref.watch(sessionStoreProvider.select(isAuthenticated));
    const bool terminating = ref.watch(sessionTerminationBarrierProvider);
    const NetworkClient client = *ref.watch(networkClientProvider);

    auto alive = std::make_shared<bool>(true);
    CancellationToken cancelToken;
    ref.onDispose([alive, cancelToken]() mutable {
        *alive = false;
        cancelToken.cancel();
    });

    const bool usable = authenticated && !terminating;
    // Held behind a pointer: GCC 12 warns falsely on copying a closure that holds
    // an optional QString by value.
    auto built = std::make_shared<const SessionIdentity>(identity);
    auto isCurrent = [ref, alive, usable, built] {
        // `alive` falls with this build, before `ref` could no longer read.
        return *alive && usable && ref.read(sessionStoreProvider).isAuthenticated() &&
               ref.read(sessionIdentityProvider) == *built &&
               !ref.read(sessionTerminationBarrierProvider);
    };
    return std::make_shared<NetworkCompanionRepository>(client, std::move(isCurrent), cancelToken);
}

QCoro::Task<CompanionStatus> loadCompanionStatus(Ref ref)
{
    ref.watch(sessionIdentityProvider);
    if (!ref.watch(sessionStoreProvider.select(statusReadable)))
        co_return CompanionStatus{};
    reloadOnResume(ref);
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->status();
    const CompanionStatus status = co_await std::move(pending);
    co_return status;
}

} // namespace orvat
