#include "network_client_provider.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "http_client_factory.h"

namespace orvat {

namespace {

// The user sink of the module root, for this client's build only.
UserSnapshotCallback refreshedUserSink(Ref &ref)
{
    RefreshedUserSink sink = ref.read(refreshedUserSinkProvider);
    if (!sink)
        return {};
    return [ref, sink](const nlohmann::json &user) {
        if (ref.mounted())
            sink(ref, user);
    };
}

// Started, not awaited: the refresh that asked for it must not wait on the
// whole sign-out.
QCoro::Task<> startSignOut(Ref ref)
{
    if (ref.mounted()) {
        if (const RefusedRefreshSignOut signOut = ref.read(refusedRefreshSignOutProvider))
            signOut(ref);
        else
            ref.read(sessionStoreProvider.notifier()).clear();
    }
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
    for (const AreaInterceptor &area : ref.read(areaInterceptorsProvider).inOrder)
        options.interceptors.push_back({area.stage, area.make(ref)});
    options.clock = ref.read(clockProvider);
    options.logger = ref.read(loggerProvider);
    options.baseUrl = ref.read(apiBaseUrlProvider);
    auto client = HttpClientFactory::buildAppClient(deviceId, std::move(tokenStore), options);
    ref.onDispose([client] { client->close(CloseMode::Force); });
    return client;
}

std::shared_ptr<NetworkClient> makeNetworkClient(Ref &ref)
{
    // The display cache is read once: it follows the session by itself, so the
    // client need not be rebuilt when the account changes.
    return std::make_shared<NetworkClient>(ref.watch(httpClientProvider),
                                           ref.read(displayCacheLoaderProvider));
}

} // namespace orvat
