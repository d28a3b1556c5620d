#pragma once

#include "app/models/creator/creator_detail.h"
#include "app/models/post/feed_post.h"
#include "creator_homepage_rules.h"

#include <QString>
#include <vector>

namespace orvat {

struct CreatorDetailViewState;

// One row of the homepage's "动态" or "社区" list.
struct CreatorTabRow
{
    enum class Kind { pinned, post, communityGuide, communityPost, empty, footer };

    Kind kind = Kind::post;
    QString key;
    CreatorPinnedWork work;
    FeedPost post;
    CreatorCommunityRef community;
    // The empty line ("TA 暂时还没有发布内容", ...).
    QString text;
    CreatorListFooter footer = CreatorListFooter::none;
    // What the row's widget in view asked for at that width.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const CreatorTabRow &, const CreatorTabRow &) = default;
};

// "动态": at most three pinned works, the posts that are not pinned, the
// empty line, and the footer or "没有更多了" (only after posts).
std::vector<CreatorTabRow> creatorPostsTabRows(const CreatorDetailViewState &state);

// "社区": the guide card of the creator's community and its posts, or the
// line that the creator has none; the same footer as "动态".
std::vector<CreatorTabRow> creatorCommunityTabRows(const CreatorDetailViewState &state);

} // namespace orvat
