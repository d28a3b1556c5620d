#include "creator_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/client/session_read_scope.h"
#include "network_creator_repository.h"

namespace orvat {

std::shared_ptr<CreatorRepository> makeCreatorRepository(Ref &ref)
{
    // Not auto-disposed, so it may be read without being watched: the end of
    // the session must abort its reads at once all the same.
    SessionReadScope scope = watchSessionReadScope(ref, SessionEndAbortsReads::atOnce);
    const NetworkClient client = *ref.watch(networkClientProvider);
    return std::make_shared<NetworkCreatorRepository>(client, std::move(scope.isCurrent),
                                                      scope.cancelToken);
}

} // namespace orvat
