/*
 * Loads a post and its comments from the same repository by two routes: the post passes through
 * the interaction coordinator, while the comments are returned as fetched.
 */
#include "post_detail_providers.h"

#include "app/api/post/feed_repository.h"
#include "app/session/session_store.h"
#include "post_interaction_coordinator.h"

namespace orvat {

namespace {

// Presents the single post as a list, the form in which the coordinator receives the posts of a
// result.
QList<FeedPost> onlyPost(const FeedPost &post)
{
    return {post};
}

} // namespace

QCoro::Task<FeedPost> loadPostDetail(Ref ref, qint64 postId)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<FeedRepository> repository = ref.watch(feedRepositoryProvider);
    PostInteractionCoordinator &coordinator =
        ref.read(postInteractionCoordinatorProvider.notifier());
    // The fetch is handed over without being awaited here, so the coordinator has hold of it
    // before its result is known.
    co_return co_await coordinator.load(repository->fetchPost(postId), onlyPost);
}

QCoro::Task<CursorPage<CommentItem>> loadPostComments(Ref ref, qint64 postId)
{
    // The viewer's like flags belong to the account that read them.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<FeedRepository> repository = ref.watch(feedRepositoryProvider);
    co_return co_await repository->fetchComments(postId, std::nullopt, std::nullopt);
}

} // namespace orvat
