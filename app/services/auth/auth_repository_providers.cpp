/*
 * Builds the two auth repositories through one helper, so that they differ in nothing but their
 * login mode.
 */
#include "auth_repository_providers.h"

#include "app/api/client/network_client_provider.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "legal_runtime_auth_binding.h"

namespace orvat {

namespace {
std::shared_ptr<AuthRepository> repositoryFor(Ref &ref, AuthLoginMode mode)
{
    // The runtime is read and the network client watched, so only a change of the client's
    // provider rebuilds the repository.
    auto legal = std::make_shared<LegalRuntimeAuthBinding>(ref.read(legalRuntimeProvider));
    return std::make_shared<AuthRepository>(ref.watch(networkClientProvider), std::move(legal),
                                            mode);
}
} // namespace

std::shared_ptr<AuthRepository> makeAuthRepository(Ref &ref)
{
    return repositoryFor(ref, AuthLoginMode::Account);
}

std::shared_ptr<AuthRepository> makeCurrentPageLoginAuthRepository(Ref &ref)
{
    return repositoryFor(ref, AuthLoginMode::CurrentPage);
}

} // namespace orvat
