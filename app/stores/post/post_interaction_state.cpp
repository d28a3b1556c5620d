/*
 * Lays the four interaction fields of an overlay entry over the caller's copy of a post; its other
 * fields stay as that caller fetched them.
 */
#include "post_interaction_state.h"

namespace orvat {

FeedPost PostInteractionState::resolve(const FeedPost &post) const
{
    const auto entry = posts.constFind(post.id);
    if (entry == posts.cend())
        return post;
    return post.copyWith(FeedPost::Changes{.likeCount = entry->likeCount,
                                           .commentCount = entry->commentCount,
                                           .isLiked = entry->isLiked,
                                           .isBookmarked = entry->isBookmarked});
}

} // namespace orvat
