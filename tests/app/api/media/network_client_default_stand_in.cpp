// The default builders of the REST client providers live with the network
// plumbing. Every test here overrides those providers, but the linker still
// needs their defaults; these weak stand-ins give them and yield to the real
// definitions wherever those are linked in.
#include "app/api/client/network_client_provider.h"

#include <stdexcept>

namespace orvat {

namespace {
[[noreturn]] void notBuiltIn()
{
    throw std::logic_error(
        "the REST client providers are not built into these tests; override them");
}
} // namespace

__attribute__((weak)) std::shared_ptr<AuthTokenStore> makeAuthTokenStore(Ref &)
{
    notBuiltIn();
}

__attribute__((weak)) std::shared_ptr<HttpClient> makeHttpClient(Ref &)
{
    notBuiltIn();
}

__attribute__((weak)) std::shared_ptr<NetworkClient> makeNetworkClient(Ref &)
{
    notBuiltIn();
}

} // namespace orvat
