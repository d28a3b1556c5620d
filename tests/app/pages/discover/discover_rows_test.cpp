/*
 * Pins how a discover tab's state becomes the rows its list shows. Test states go through
 * discoverRows, and the results are compared mostly by row key, which names both the sort of row
 * and the post or community in it. Further tests check the authors of the following header and the
 * texts taken from a post. The last test feeds the rows to a RowListSource and follows item
 * identity from one page to the next.
 */
#include "app/components/common/paged_list/row_list_source.h"
#include "app/pages/discover/discover_rows.h"
#include "app/viewmodels/discover/discover_tab_state.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

FeedPost post(qint64 id, qint64 authorId, QString author = {})
{
    FeedPost p;
    p.id = id;
    p.author.id = authorId;
    // Without a name the author is called by the id, so post(1, 7) is by "7".
    p.author.displayName = author.isEmpty() ? QString::number(authorId) : author;
    return p;
}

CommunitySummary community(qint64 id, bool joined)
{
    CommunitySummary c;
    c.id = id;
    c.name = QString::number(id);
    c.viewer.isJoined = joined;
    return c;
}

QStringList keysOf(const std::vector<DiscoverRow> &rows)
{
    QStringList keys;
    for (const DiscoverRow &row : rows)
        keys.append(row.key);
    return keys;
}

TEST(DiscoverRows, StatusRowsFollowTheTabsLoadState)
{
    DiscoverTabState loading;
    DiscoverTabState failed;
    // hasLoaded keeps its default here, so the message replaces the skeletons with a single failed
    // row.
    failed.message = QStringLiteral("发现页暂时加载失败");
    DiscoverTabState loadedEmpty;
    loadedEmpty.hasLoaded = true;
    DiscoverTabState refreshFailed = loadedEmpty;
    refreshFailed.message = QStringLiteral("刷新失败，当前展示上次内容");
    refreshFailed.posts = {post(1, 1)};
    DiscoverTabState morePending = loadedEmpty;
    morePending.hasMore = true;

    struct Case
    {
        int tab;
        DiscoverTabState state;
        QStringList keys;
    };
    const Case cases[] = {
        {0, loading, {"skeleton-0", "skeleton-1", "skeleton-2"}},
        {1, loading, {"skeleton-0", "skeleton-1", "skeleton-2"}},
        {2, loading, {"skeleton-0", "skeleton-1", "skeleton-2"}},
        {0, failed, {"failed"}},
        {2, failed, {"failed"}},
        {0, loadedEmpty, {"empty"}},
        {2, loadedEmpty, {"empty"}},
        // A loaded tab keeps its posts under a notice; the notice is the header's.
        {0, refreshFailed, {"post-1"}},
        // More communities to come: the sections show even while both are empty.
        {2, morePending, {"joined-title", "recommended-title"}},
    };
    for (const Case &c : cases) {
        const std::vector<DiscoverRow> rows = discoverRows(c.tab, c.state);
        EXPECT_EQ(keysOf(rows), c.keys) << c.tab;
    }
    // Placeholder heights go with the kind of row: 220 for a post on tab 0, 80 for a community on
    // tab 2.
    EXPECT_EQ(discoverRows(0, loading)[1].skeletonHeight, 220);
    EXPECT_EQ(discoverRows(0, loading)[1].kind, DiscoverRow::Kind::postSkeleton);
    EXPECT_EQ(discoverRows(2, loading)[0].skeletonHeight, 80);
    EXPECT_EQ(discoverRows(2, loading)[0].kind, DiscoverRow::Kind::communitySkeleton);
}

TEST(DiscoverRows, CommunitiesSplitIntoJoinedAndRecommended)
{
    DiscoverTabState state;
    state.hasLoaded = true;
    state.joinedCommunities = {community(1, true)};
    // 1 is listed in both; 3 is joined but missing from the joined list.
    state.communities = {community(1, true), community(2, false), community(3, true),
                         community(4, false)};
    // A pending id marks its recommended row as joining: row 4 below, but not row 2.
    state.pendingCommunityIds = {4};
    state.hasMore = true;
    state.isLoadingMore = true;

    const std::vector<DiscoverRow> rows = discoverRows(2, state);
    // Community 1 is left out of the recommendations as already listed, and 3 because its viewer
    // has joined, which leaves 2 and 4. Community 3 is not moved up to the joined section either.
    EXPECT_EQ(keysOf(rows), (QStringList{"joined-title", "joined-1", "recommended-title",
                                         "recommended-2", "recommended-4"}));
    // The count is that of the joined list, so community 3 does not raise it to 2.
    EXPECT_EQ(rows[0].title, QStringLiteral("已加入的社区（1）"));
    EXPECT_TRUE(rows[1].joined);
    // hasMore and isLoadingMore are both set here, and loading wins over offered.
    EXPECT_EQ(rows[2].more, DiscoverRow::More::loading);
    EXPECT_FALSE(rows[3].joined);
    EXPECT_FALSE(rows[3].joining);
    EXPECT_TRUE(rows[4].joining);

    state.isLoadingMore = false;
    EXPECT_EQ(discoverRows(2, state)[2].more, DiscoverRow::More::offered);
    state.hasMore = false;
    EXPECT_EQ(discoverRows(2, state)[2].more, DiscoverRow::More::none);
    // Nothing to recommend and no more pages: no recommended section.
    state.communities = {community(1, true)};
    EXPECT_EQ(keysOf(discoverRows(2, state)), (QStringList{"joined-title", "joined-1"}));
}

TEST(DiscoverRows, TheFollowingHeaderTakesFourDistinctAuthorsInOrder)
{
    const QList<FeedPost> posts{post(1, 7), post(2, 8), post(3, 7), post(4, 9),
                                post(5, 10), post(6, 11), post(7, 8)};
    QList<qint64> ids;
    for (const FeedAuthor &author : followingHeaderAuthors(posts))
        ids.append(author.id);
    // The authors come in as 7, 8, 7, 9, 10, 11, 8. The second 7 is skipped, and four are found at
    // 10, so 11 is left out.
    EXPECT_EQ(ids, (QList<qint64>{7, 8, 9, 10}));
    EXPECT_TRUE(followingHeaderAuthors({}).isEmpty());
}

TEST(DiscoverRows, ACardsTextsComeFromItsPost)
{
    FeedPost p = post(1, 1);
    p.content = QString();
    p.contentPreview = QStringLiteral("预览");
    // The full content wins when there is any; the preview stands in for an empty one.
    EXPECT_EQ(discoverPostBody(p), QStringLiteral("预览"));
    p.content = QStringLiteral("全文");
    EXPECT_EQ(discoverPostBody(p), QStringLiteral("全文"));

    EXPECT_EQ(discoverPostPill(p), QStringLiteral("生活记录"));
    EXPECT_EQ(discoverPostFootnote(p), std::nullopt);
    p.creatorId = 5;
    p.community = FeedCommunity{9, QStringLiteral("徒步")};
    EXPECT_EQ(discoverPostPill(p), QStringLiteral("创作者动态"));
    EXPECT_EQ(discoverPostFootnote(p), QStringLiteral("来自 徒步"));
}

TEST(DiscoverRowList, AnUnchangedRowKeepsItsObjectSoItsHeightIsKept)
{
    RowListSource<DiscoverRow> source;
    int changes = 0;
    source.follow(std::nullopt, [&changes] { ++changes; });
    DiscoverTabState state;
    state.hasLoaded = true;
    state.posts = {post(1, 1), post(2, 2)};
    source.setRows(discoverRows(0, state));
    const PagedListPage before = source.page(std::nullopt).value();

    // Changes the second post alone, so the rows built next differ from the earlier ones in one
    // place.
    state.posts[1].likeCount = 9;
    source.setRows(discoverRows(0, state));
    const PagedListPage after = source.page(std::nullopt).value();
    ASSERT_EQ(after.entries.size(), 2u);
    // Compares addresses, not contents: an equal row must keep the very same object, while the
    // changed one must get a new one.
    EXPECT_EQ(after.entries[0].item, before.entries[0].item);
    EXPECT_NE(after.entries[1].item, before.entries[1].item);
    EXPECT_EQ(static_cast<const DiscoverRow *>(after.entries[1].item)->post.likeCount, 9);
    // One call for each setRows; following the source does not itself count as a change.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(after.nextCursor.has_value());
}

} // namespace
} // namespace orvat
