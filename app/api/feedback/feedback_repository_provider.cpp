/*
 * Joins the REST client and the purpose proof source into the feedback repository, which callers
 * see only through its interface.
 */
#include "feedback_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "network_feedback_repository.h"

namespace orvat {

std::shared_ptr<FeedbackRepository> makeFeedbackRepository(Ref &ref)
{
    return std::make_shared<NetworkFeedbackRepository>(ref.watch(networkClientProvider),
                                                       ref.watch(purposeProofSourceProvider));
}

} // namespace orvat
