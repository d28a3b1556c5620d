/*
 * Fetches a community and its posts through the repository. Both loaders watch the session
 * identity without using its value: the watch alone makes them run again for another account, and
 * removing it would leave the previous viewer's result.
 */
#include "community_providers.h"

#include "app/api/community/community_repository.h"
#include "app/session/session_store.h"

namespace orvat {

QCoro::Task<CommunitySummary> loadCommunityDetail(Ref ref, qint64 communityId)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityRepository> repository = ref.watch(communityRepositoryProvider);
    co_return co_await repository->fetchCommunity(communityId);
}

QCoro::Task<CursorPage<FeedPost>> loadCommunityPosts(Ref ref, qint64 communityId)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityRepository> repository = ref.watch(communityRepositoryProvider);
    co_return co_await repository->fetchCommunityPosts(communityId);
}

} // namespace orvat
