#pragma once

#include "app/models/post/feed_post.h"
#include "app/stores/post/post_interaction_state.h"
#include "framework/state/async_value.h"

#include <optional>

namespace orvat {

// A creator follow change heard before the post detail had a copy of its own
// to put it into.
struct PendingFollowChange
{
    qint64 creatorId = 0;
    bool isFollowing = false;

    friend bool operator==(const PendingFollowChange &, const PendingFollowChange &) = default;
};

// The post the detail page shows, from everything that may have a say, the
// earlier ones overridden by the later: the page's own copy when it has one,
// else the loaded post; the account's likes, bookmarks and comment counts;
// the thread's count once it knows one; a follow change for the post's
// creator. Nothing while the load ended in an error, whatever the page holds.
std::optional<FeedPost> shownPost(const AsyncValue<FeedPost> &loaded,
                                  const std::optional<FeedPost> &overlay,
                                  const PostInteractionState &interactions,
                                  std::optional<qint64> threadCommentCount,
                                  const std::optional<PendingFollowChange> &pendingFollow);

} // namespace orvat
