#include "shown_post.h"

#include "app/core/errors/api_exception.h"

namespace orvat {

std::optional<FeedPost> shownPost(const AsyncValue<FeedPost> &loaded,
                                  const std::optional<FeedPost> &overlay,
                                  const PostInteractionState &interactions,
                                  std::optional<qint64> threadCommentCount,
                                  const std::optional<PendingFollowChange> &pendingFollow)
{
    if (postLoadFailed(loaded))
        return std::nullopt;
    std::optional<FeedPost> post = overlay;
    if (!post) {
        if (const FeedPost *value = loaded.valueOrNull())
            post = *value;
    }
    if (!post)
        return std::nullopt;
    FeedPost shown = interactions.resolve(*post);
    if (threadCommentCount)
        shown.commentCount = *threadCommentCount;
    if (pendingFollow && shown.creatorId && *shown.creatorId == pendingFollow->creatorId)
        shown.isFollowing = pendingFollow->isFollowing;
    return shown;
}

bool postLoadFailed(const AsyncValue<FeedPost> &loaded)
{
    // A retry reloads with the old error still held; that is a load, not a failure.
    if (!loaded.hasError() || loaded.isLoading())
        return false;
    if (!loaded.valueOrNull())
        return true;
    const ApiException *error = loaded.errorAs<ApiException>();
    return error && error->statusCode() == 404;
}

} // namespace orvat
