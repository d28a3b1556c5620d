#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

namespace orvat {

// One community for its page. Ends with its last listener, so reopening
// refetches; restarts for another account (the viewer's rights are its own).
QCoro::Task<CommunitySummary> loadCommunityDetail(Ref ref, qint64 communityId);
inline const FutureProviderFamily<CommunitySummary, qint64>
    communityDetailProvider(loadCommunityDetail, AutoDispose);

// The first page of a community's posts in the default ("latest") order.
QCoro::Task<CursorPage<FeedPost>> loadCommunityPosts(Ref ref, qint64 communityId);
inline const FutureProviderFamily<CursorPage<FeedPost>, qint64>
    communityPostsProvider(loadCommunityPosts, AutoDispose);

} // namespace orvat
