#pragma once

#include "app/api/client/http_client.h"
#include "app/api/client/network_client_provider.h"
#include "framework/state/provider_container.h"

namespace orvat::test {

// No REST reply is still on its way to the app: work it started in the
// background has had its answer.
inline bool networkQuiet(ProviderContainer &container)
{
    return container.read(networkClientProvider)->httpClient()->inFlightCount() == 0;
}

} // namespace orvat::test
