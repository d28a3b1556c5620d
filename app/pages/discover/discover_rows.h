#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/post/feed_post.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace orvat {

struct DiscoverTabState;

// The discover page's inner tabs, in strip order.
enum class DiscoverSubTab { discovery = 0, following = 1, communities = 2 };

struct DiscoverSubTabInfo
{
    QString label;
    // The tab's view in the display cache ("discover:" + name).
    QString name;
};

const DiscoverSubTabInfo &discoverSubTabInfo(int tab);
inline constexpr int discoverSubTabCount = 3;

// What one row of a sub-tab's list shows. Status blocks (skeletons, the
// full-height error and empty states) are rows too, so a tab is one list.
struct DiscoverRow
{
    enum class Kind {
        postSkeleton,
        communitySkeleton,
        failed,
        emptyPosts,
        emptyCommunities,
        post,
        sectionTitle,
        community,
    };
    // The trailing button of the recommended section's title.
    enum class More { none, offered, loading };

    Kind kind = Kind::post;
    QString key;
    int skeletonHeight = 0;
    // The height the error and empty blocks fill (the list's free space).
    int fillHeight = 0;
    // What the row's widget in view asked for at that width, once its
    // content (pictures, their ratio, a status line) settled.
    int measuredWidth = 0;
    int measuredHeight = 0;
    FeedPost post;
    CommunitySummary community;
    bool joined = false;
    bool joining = false;
    QString title;
    More more = More::none;

    friend bool operator==(const DiscoverRow &, const DiscoverRow &) = default;
};

// The rows of sub-tab `tab` for its state: skeletons before a first load,
// the error block after a failed one, then the posts or the two community
// sections (or the empty block).
std::vector<DiscoverRow> discoverRows(int tab, const DiscoverTabState &state);

// The communities to recommend: those of `all` the viewer has not joined, in
// list order. A community the viewer joined counts as joined even when the
// joined list lacks it.
QList<CommunitySummary> recommendedCommunities(const QList<CommunitySummary> &all);

// The authors the following tab shows on top: each author once, in the order
// of their first post, at most four.
QList<FeedAuthor> followingHeaderAuthors(const QList<FeedPost> &posts);
inline constexpr int followingHeaderMaxAuthors = 4;

// A card's body: the content, or its preview when the content is empty.
QString discoverPostBody(const FeedPost &post);
// The tag beside the author: "创作者动态" for a creator's post, else "生活记录".
QString discoverPostPill(const FeedPost &post);
// "来自 " + the community's name for a community post.
std::optional<QString> discoverPostFootnote(const FeedPost &post);

} // namespace orvat
