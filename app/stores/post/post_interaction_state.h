#pragma once

#include "app/models/post/feed_post.h"

#include <QHash>
#include <QSet>

namespace orvat {

// The signed-in account's own interactions with posts, laid over every copy a
// screen fetched. Replaced whole on each change: the containers are
// implicitly shared, so an old state keeps its maps untouched.
struct PostInteractionState
{
    // The latest known copy of each post the user touched under this account.
    QHash<qint64, FeedPost> posts;
    // Posts with a like toggle in flight; their like control shows as busy.
    QSet<qint64> pendingLikes;
    // Raised by one on every change of `posts`.
    qint64 revision = 0;
    // The `revision` at which each entry of `posts` was last written.
    QHash<qint64, qint64> revisions;

    // `post` with the like, bookmark and comment count of its overlay entry;
    // unchanged when there is none.
    FeedPost resolve(const FeedPost &post) const;
    bool isLikePending(qint64 postId) const { return pendingLikes.contains(postId); }

    // The cheap fields first: a change always moves one of them, and maps
    // that still share their data compare at once.
    friend bool operator==(const PostInteractionState &a, const PostInteractionState &b)
    {
        return a.revision == b.revision && a.pendingLikes == b.pendingLikes &&
               a.revisions == b.revisions && a.posts == b.posts;
    }
};

} // namespace orvat
