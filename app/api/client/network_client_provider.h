#pragma once

#include "app/config/app_config.h"
#include "auth_token_store.h"
#include "framework/state/provider.h"
#include "http_client.h"
#include "network_client.h"

#include <memory>

namespace orvat {

// The base of every relative REST path; tests point it at a loopback server.
inline const Provider<QString> apiBaseUrlProvider([](Ref &) { return AppConfig::apiBaseUrl(); });

// The stored device id; start-up overrides it (empty until then).
inline const Provider<QString> deviceIdProvider([](Ref &) { return QString(); });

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
