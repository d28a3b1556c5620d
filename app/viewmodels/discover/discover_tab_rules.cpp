/*
 * Works out new discover states after a like, comment, bookmark or follow change, without altering
 * the state passed in. Each function copies the state and edits the copy's lists; Qt's implicit
 * sharing keeps that cheap, and lists are written to only where a post matches, so the others stay
 * shared.
 */
#include "discover_tab_rules.h"

#include <algorithm>

namespace orvat {

FeedPost withInteractionsOf(const FeedPost &post, const FeedPost &source)
{
    return post.copyWith({.likeCount = source.likeCount,
                          .commentCount = source.commentCount,
                          .isLiked = source.isLiked,
                          .isBookmarked = source.isBookmarked});
}

DiscoverViewState applyPostInteractions(const DiscoverViewState &state, const FeedPost &post)
{
    DiscoverViewState next = state;
    for (DiscoverTabState &tab : next.tabs) {
        // Indexes, so the list detaches only when a copy is there.
        for (qsizetype i = 0; i < tab.posts.size(); ++i) {
            if (tab.posts.at(i).id == post.id)
                tab.posts[i] = withInteractionsOf(tab.posts.at(i), post);
        }
    }
    return next;
}

DiscoverViewState applyFollowChange(const DiscoverViewState &state, qint64 creatorId,
                                    bool isFollowing)
{
    DiscoverViewState next = state;
    for (int number = 0; number < kDiscoverTabCount; ++number) {
        DiscoverTabState &tab = next.tabs[std::size_t(number)];
        // Only an unfollow in the following feed removes posts; a follow just sets flags there and
        // adds none.
        const bool dropPosts = number == kDiscoverFollowingTab && !isFollowing;
        if (dropPosts) {
            const auto ofCreator = [creatorId](const FeedPost &post) {
                return post.creatorId == creatorId;
            };
            // removeIf detaches the list even when nothing goes.
            if (std::any_of(tab.posts.cbegin(), tab.posts.cend(), ofCreator))
                tab.posts.removeIf(ofCreator);
            tab.nextCursor.reset();
            tab.hasMore = false;
            continue;
        }
        for (qsizetype i = 0; i < tab.posts.size(); ++i) {
            const FeedPost &post = tab.posts.at(i);
            // Posts that already carry the flag are skipped, so a list without a real change does
            // not detach.
            if (post.creatorId == creatorId && post.isFollowing != isFollowing)
                tab.posts[i] = post.copyWith({.isFollowing = isFollowing});
        }
    }
    return next;
}

} // namespace orvat
