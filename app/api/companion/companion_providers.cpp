#include "companion_providers.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/client/session_read_scope.h"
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
    SessionReadScope scope = watchSessionReadScope(ref);
    const NetworkClient client = *ref.watch(networkClientProvider);
    return std::make_shared<NetworkCompanionRepository>(client, std::move(scope.isCurrent),
                                                        scope.cancelToken);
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
