/*
 * Folds the loaded post and the later sources of its fields into one copy, by value, so none of
 * the inputs changes.
 */
#include "shown_post.h"

namespace orvat {

std::optional<FeedPost> shownPost(const AsyncValue<FeedPost> &loaded,
                                  const std::optional<FeedPost> &overlay,
                                  const PostInteractionState &interactions,
                                  std::optional<qint64> threadCommentCount,
                                  const std::optional<PendingFollowChange> &pendingFollow)
{
    // A retry reloads with the old error still held; that is a load, not a failure.
    if (loaded.hasError() && !loaded.isLoading())
        return std::nullopt;
    std::optional<FeedPost> post = overlay;
    if (!post) {
        if (const FeedPost *value = loaded.valueOrNull())
            post = *value;
    }
    // No error and no copy yet, as during a first load.
    if (!post)
        return std::nullopt;
    FeedPost shown = interactions.resolve(*post);
    // A known count of 0 still replaces the post's own, as the test is for presence.
    if (threadCommentCount)
        shown.commentCount = *threadCommentCount;
    // A post without a creator ignores the follow change.
    if (pendingFollow && shown.creatorId && *shown.creatorId == pendingFollow->creatorId)
        shown.isFollowing = pendingFollow->isFollowing;
    return shown;
}

} // namespace orvat
