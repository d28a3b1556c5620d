#include "network_client_provider.h"

#include "app/api/companion/companion_request_gate_provider.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/user/ov_user.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/platform/platform_providers.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/stores/auth/session_store.h"
#include "framework/async/spawn.h"
#include "http_client_factory.h"

namespace orvat {

namespace {

// A token refresh may carry the user as the service now sees it: the current
// user takes it (merged, so a newer profile is not replaced by an older one).
// The manager is reached only then, so building the client opens no storage.
UserSnapshotCallback refreshedUserSink(Ref &ref)
{
    return [ref, logger = ref.read(loggerProvider)](const nlohmann::json &json) {
        if (!ref.mounted())
            return;
        std::optional<OVUser> user;
        try {
            user = OVUser::fromJson(json);
        } catch (...) {
            return; // a user we cannot read changes nothing
        }
        // Memory takes it at once; a failed save of the copy is only logged.
        spawn(ref.read(ovUserManagerProvider)->updateUser(*user),
              QStringLiteral("ov_user_cache.refresh"), logger);
    };
}

// The display cache of the main pages, read once: it follows the session by
// itself, so the client need not be rebuilt when the account changes.
std::shared_ptr<DisplayCacheLoader> displayCache(Ref &ref)
{
    return ref.read(primaryPageCacheProvider);
}

// The sign-out a refused refresh starts: the service has ended the session
// already and nothing of it may stay in memory.
QCoro::Task<> signOutAfterRefusedRefresh(Ref ref, Logger logger)
{
    try {
        auto termination = ref.read(sessionTerminationCoordinatorProvider.notifier())
                               .terminate(/*clearImmediately=*/true,
                                          /*serverAlreadyConfirmed=*/true);
        co_await std::move(termination);
    } catch (...) {
        logger.log(QStringLiteral("auth.recovery"),
                   QStringLiteral("termination_cleanup_unconfirmed"));
    }
}

// Started, not awaited: the refresh that asked for it must not wait on the
// whole sign-out.
QCoro::Task<> startSignOut(Ref ref)
{
    if (ref.mounted())
        spawn(signOutAfterRefusedRefresh(ref, ref.read(loggerProvider)),
              QStringLiteral("auth.recovery"));
    co_return;
}

QCoro::Task<> saveSession(Ref ref, AuthTokenSnapshot snapshot)
{
    if (ref.mounted()) {
        // An empty user id means the refresh did not say; the account stays.
        ref.read(sessionStoreProvider.notifier())
            .setSession(snapshot.accessToken, snapshot.refreshToken, snapshot.nextStep,
                        snapshot.userId.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(snapshot.userId));
    }
    co_return;
}

QCoro::Task<std::optional<QString>> noRefreshId()
{
    co_return std::nullopt;
}

QCoro::Task<bool> notCommitted()
{
    co_return false;
}

std::optional<AuthTokenSnapshot> tokensOf(const SessionState &session)
{
    if (!session.isAuthenticated())
        return std::nullopt;
    return AuthTokenSnapshot{*session.accessToken, *session.refreshToken,
                             session.nextStep.value_or(AuthTokenSnapshot::defaultNextStep()),
                             session.userId.value_or(QString())};
}

} // namespace

std::shared_ptr<AuthTokenStore> makeAuthTokenStore(Ref &ref)
{
    // Created first, so the session store outlives the clients that read it.
    ref.read(sessionStoreProvider);

    // Every callback reads the session store when it is called: watching it
    // would rebuild the HTTP client, and with it kill the requests in flight,
    // on every token rotation.
    CallbackAuthTokenStore::Callbacks c;
    c.sessionIdentity = [ref] {
        return ref.mounted() ? ref.read(sessionStoreProvider).generation : qint64(-1);
    };
    c.read = [ref] {
        return ref.mounted() ? tokensOf(ref.read(sessionStoreProvider))
                             : std::optional<AuthTokenSnapshot>();
    };
    c.prepareRefresh = [ref](AuthTokenSnapshot snapshot) {
        if (!ref.mounted())
            return noRefreshId();
        return ref.read(sessionStoreProvider.notifier()).prepareRefresh(std::move(snapshot));
    };
    c.commitRefresh = [ref](AuthTokenSnapshot previous, AuthTokenSnapshot next) {
        if (!ref.mounted())
            return notCommitted();
        return ref.read(sessionStoreProvider.notifier())
            .commitRefresh(std::move(previous), std::move(next));
    };
    c.save = [ref](AuthTokenSnapshot snapshot) { return saveSession(ref, std::move(snapshot)); };
    c.clear = [ref] { return startSignOut(ref); };
    return std::make_shared<CallbackAuthTokenStore>(std::move(c));
}

std::shared_ptr<HttpClient> makeHttpClient(Ref &ref)
{
    auto tokenStore = ref.watch(authTokenStoreProvider);
    const QString deviceId = ref.watch(deviceIdProvider);

    AppClientOptions options;
    options.onUserSnapshot = refreshedUserSink(ref);
    options.diagnostics = ref.read(diagnosticErrorStoreProvider);
    options.clock = ref.read(clockProvider);
    options.logger = ref.read(loggerProvider);
    options.baseUrl = ref.read(apiBaseUrlProvider);
    auto client = HttpClientFactory::buildAppClient(deviceId, std::move(tokenStore), options);
    ref.onDispose([client] { client->close(CloseMode::Force); });
    return client;
}

std::shared_ptr<NetworkClient> makeNetworkClient(Ref &ref)
{
    return std::make_shared<NetworkClient>(ref.watch(httpClientProvider), displayCache(ref),
                                           companionRequestGateFor(ref), CommentPresentation::On);
}

} // namespace orvat
