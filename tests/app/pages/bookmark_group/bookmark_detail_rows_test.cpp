/*
 * Checks that updating the detail rows in place gives the same rows as building them from scratch.
 * Each test changes the state, then calls update(), which compares the result with a fresh build
 * and checks that rows before the reported index are untouched. The index returned is that of the
 * first changed row, or nothing when no row changed.
 */
#include "app/pages/bookmark_group/bookmark_detail_rows.h"
#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"
#include "framework/state/provider.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The range excludes `to`: posts(1, 21) gives the 20 posts 1 to 20.
QList<FeedPost> posts(qint64 from, qint64 to)
{
    QList<FeedPost> out;
    for (qint64 id = from; id < to; ++id) {
        FeedPost post;
        post.id = id;
        post.title = QStringLiteral("收藏 %1").arg(id);
        out.append(post);
    }
    return out;
}

class BookmarkDetailRowsTest : public ::testing::Test
{
protected:
    ProviderContainer container;
    BookmarkGroupDetailState state{container, QStringLiteral("g1")};
    std::vector<BookmarkDetailRow> rows;

    // The rows as they stand must always be what a fresh build gives, and
    // the rows before the first change the ones there were.
    std::optional<std::size_t> update()
    {
        const std::vector<BookmarkDetailRow> before = rows;
        const std::optional<std::size_t> from = updateBookmarkDetailRows(rows, state);
        EXPECT_EQ(rows, bookmarkDetailRows(state));
        // With no change reported, all rows are compared. After an append from 20 to 40 rows the
        // index is 20, so the first 20 are; the smaller size keeps the comparison inside `before`.
        const std::size_t same = std::min(from.value_or(rows.size()), before.size());
        EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + std::ptrdiff_t(same), before.begin()));
        return from;
    }
};

TEST_F(BookmarkDetailRowsTest, AnAppendedPageAddsItsRowsAndLeavesTheOthersAlone)
{
    state.appendPage(posts(1, 21));
    ASSERT_EQ(update(), 0u);
    ASSERT_EQ(rows.size(), 20u);
    // Shares the key's buffer and keeps it alive, so the equal address below can only mean that
    // the row was not rebuilt.
    const QString keyData = rows.front().key;

    state.appendPage(posts(21, 41));
    EXPECT_EQ(update(), 20u);
    EXPECT_EQ(rows.size(), 40u);
    // Kept, not built again.
    EXPECT_EQ(rows.front().key.constData(), keyData.constData());
    EXPECT_EQ(update(), std::nullopt);
}

TEST_F(BookmarkDetailRowsTest, OrganisingAndActingChangeTheirRowOnly)
{
    state.appendPage(posts(1, 4));
    update();
    const std::vector<BookmarkDetailRow> before = rows;

    state.toggleOrganising(QStringLiteral("2"));
    EXPECT_EQ(update(), 1u);
    EXPECT_TRUE(rows[1].organising);
    EXPECT_EQ(rows[0], before[0]);
    EXPECT_EQ(rows[2], before[2]);

    state.setActing(QStringLiteral("2"));
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(rows[1].organiseText, QStringLiteral("当前操作：收藏 2"));
    EXPECT_EQ(update(), std::nullopt);

    state.setActing(std::nullopt);
    state.toggleOrganising(QStringLiteral("2"));
    // Both marks are undone before one update, which must bring back exactly the rows from before.
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(rows, before);
}

TEST_F(BookmarkDetailRowsTest, APageOfPostsAlreadyShownChangesNothing)
{
    state.appendPage(posts(1, 3));
    update();
    state.appendPage(posts(1, 3));
    EXPECT_EQ(update(), std::nullopt);
    state.appendPage(posts(3, 5));
    // Posts 1 and 2 keep rows 0 and 1, so the first new row is 2.
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(rows.back().key, QStringLiteral("post:4"));
}

} // namespace
