#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/models/post/comment_item.h"
#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

namespace orvat {

// One post for its detail page, fetched through the interaction overlay so a
// fresh copy refreshes the entries of posts the user touched. Restarts for
// another account; ends with its last listener, so reopening refetches.
QCoro::Task<FeedPost> loadPostDetail(Ref ref, qint64 postId);
inline const FutureProviderFamily<FeedPost, qint64> postDetailProvider(loadPostDetail, AutoDispose);

// The first page of a post's root comments.
QCoro::Task<CursorPage<CommentItem>> loadPostComments(Ref ref, qint64 postId);
inline const FutureProviderFamily<CursorPage<CommentItem>, qint64>
    postCommentsProvider(loadPostComments, AutoDispose);

} // namespace orvat
