/*
 * Loads moderation cases through the repository, by post id or by case id, tied to the current
 * session identity.
 */
#include "content_disposition_providers.h"

#include "app/api/community/community_moderation_repository.h"
#include "app/session/session_store.h"

namespace orvat {

QCoro::Task<std::optional<ModerationCase>> loadContentDisposition(Ref ref, qint64 postId)
{
    // One account's cases are never shown to another.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityModerationRepository> repository =
        ref.watch(communityModerationRepositoryProvider);
    co_return co_await repository->disposition(postId);
}

QCoro::Task<ModerationCase> loadAuthorDisposition(Ref ref, qint64 caseId)
{
    // The value itself is unused; watching it reruns the load when the identity changes, so a case
    // read for the previous account is not kept.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityModerationRepository> repository =
        ref.watch(communityModerationRepositoryProvider);
    co_return co_await repository->dispositionById(caseId);
}

} // namespace orvat
