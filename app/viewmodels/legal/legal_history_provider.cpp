/*
 * Fetches one page of consent history through the shared network client and ties the request to
 * the provider's lifetime with a cancellation token.
 */
#include "legal_history_provider.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/legal/legal_consent_history.h"
#include "app/api/legal/legal_endpoint.h"
#include "app/session/session_store.h"
#include "framework/async/cancellation_token.h"

namespace orvat {

QCoro::Task<OrderedJson> loadLegalHistory(Ref ref, QString cursor)
{
    // The value itself is not used; the watch only makes the page depend on the session identity.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    CancellationToken token;
    // Registered before the request starts, so a disposal during the load finds it in place.
    ref.onDispose([token]() mutable { token.cancel(); });

    RequestArgs args;
    args.cancelToken = token;
    if (!cursor.isEmpty()) {
        args.queryParameters = nlohmann::json::object();
        args.queryParameters["before"] = toStdString(cursor);
    }
    const QString url = legalEndpoint(client->apiBaseUrl(), QStringLiteral("/me/legal-consents"));
    auto loading = client->get(url, decodeLegalConsentHistory, std::move(args));
    co_return co_await std::move(loading);
}

} // namespace orvat
