#pragma once

#include "app/models/post/feed_post.h"
#include "app/viewmodels/community/community_page_rules.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvat {

class CommunityPageState;

// What one row of the community page's list shows below its header: the
// first page's spinner, failure or empty block, or a post.
struct CommunityRow
{
    enum class Kind { loading, failed, empty, post };

    Kind kind = Kind::post;
    QString key;
    FeedPost post;
    // The tag on every card: the community's name.
    QString communityName;
    // The "治理操作" entry the viewer has on the post, if any.
    std::optional<CommunityGovernance> governance;
    bool moderating = false;
    // The height a status block fills (the list's free space).
    int fillHeight = 0;
    // What the row's widget in view asked for at that width.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const CommunityRow &, const CommunityRow &) = default;
};

std::vector<CommunityRow> communityRows(const CommunityPageState &state);

// The footer under the posts: nothing, "加载更多", or "加载中…" while it loads.
enum class CommunityFooter { none, more, loading };
CommunityFooter communityFooter(const CommunityPageState &state);

} // namespace orvat
