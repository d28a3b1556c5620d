/*
 * Creates the network session repository for the current account and disposes it together with the
 * provider.
 */
#include "im_session_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/im/network_im_session_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {
std::pair<std::optional<QString>, qint64> accountOf(const SessionState &state)
{
    return {state.userId, state.generation};
}
} // namespace

std::shared_ptr<ImSessionRepository> makeImSessionRepository(Ref &ref)
{
    // The value is not used; the call only ties the repository to the selected pair. Generation 4
    // becoming 5 for the same user gives a different pair, while other session fields leave it
    // equal.
    ref.watch(sessionStoreProvider.select(accountOf));
    auto repository = std::make_shared<NetworkImSessionRepository>(ref.watch(networkClientProvider),
                                                                   ref.watch(clockProvider));
    ref.onDispose([repository] { repository->dispose(); });
    return repository;
}

} // namespace orvat
