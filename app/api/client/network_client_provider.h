#pragma once

#include "app/config/app_config.h"
#include "auth_token_store.h"
#include "display_cache_loader.h"
#include "framework/state/provider.h"
#include "http_client.h"
#include "network_client.h"

#include <memory>
#include <vector>

namespace orvat {

// The base of every relative REST path; tests point it at a loopback server.
inline const Provider<QString> apiBaseUrlProvider([](Ref &) { return AppConfig::apiBaseUrl(); });

// The stored device id; start-up overrides it (empty until then).
inline const Provider<QString> deviceIdProvider([](Ref &) { return QString(); });

// What the REST client hands to the areas above it. The module root fills
// these in (app/main/network_wiring.cpp); a test fills in what it exercises.
// Each callback gets the Ref of the HTTP client's build.
//
// Takes the user a token refresh returned; unset, the user is dropped.
using RefreshedUserSink = std::function<void(Ref ref, const nlohmann::json &user)>;
inline const Provider<RefreshedUserSink> refreshedUserSinkProvider([](Ref &) {
    return RefreshedUserSink();
});
// Starts the sign-out after the service refused a token refresh (the refresh
// does not wait for it); unset, the session only ends in memory.
using RefusedRefreshSignOut = std::function<void(Ref ref)>;
inline const Provider<RefusedRefreshSignOut> refusedRefreshSignOutProvider([](Ref &) {
    return RefusedRefreshSignOut();
});
// The display cache of the main pages; unset, every read goes to the network.
inline const Provider<std::shared_ptr<DisplayCacheLoader>> displayCacheLoaderProvider([](Ref &) {
    return std::shared_ptr<DisplayCacheLoader>();
});

// An interceptor an area adds to the app's HTTP client: its stage, and how it
// is made for a client (once per build of httpClientProvider).
struct AreaInterceptor
{
    InterceptorStage stage;
    std::function<std::shared_ptr<Interceptor>(Ref ref)> make;
};
// The areas' interceptors, in the order they join their stage; unset, none.
struct AreaInterceptors
{
    std::vector<AreaInterceptor> inOrder;
};
inline const Provider<AreaInterceptors> areaInterceptorsProvider([](Ref &) {
    return AreaInterceptors();
});

// The token store the HTTP client uses, wired to the session store. It reads
// the session when called, so a token rotation never rebuilds the client.
std::shared_ptr<AuthTokenStore> makeAuthTokenStore(Ref &ref);
inline const Provider<std::shared_ptr<AuthTokenStore>> authTokenStoreProvider(makeAuthTokenStore);

// The one HTTP client; closed with force when the provider goes.
std::shared_ptr<HttpClient> makeHttpClient(Ref &ref);
inline const Provider<std::shared_ptr<HttpClient>> httpClientProvider(makeHttpClient);

// The one REST entry point every repository holds.
std::shared_ptr<NetworkClient> makeNetworkClient(Ref &ref);
inline const Provider<std::shared_ptr<NetworkClient>> networkClientProvider(makeNetworkClient);

} // namespace orvat
