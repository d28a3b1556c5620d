/*
 * Drives BookmarkGroupDetailState through reload and loadMore against a scripted REST server and
 * checks which posts it ends up holding. A request goes from the state through the container's
 * network repositories to the fixture's server, so a test queues the reply before it starts the
 * task that needs it. The tests cover merging of pages, a failed further page, the "all" list, and
 * two reloads that overlap. The fixture builds a new container for each test.
 */
#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/post/network_feed_repository.h"
#include "app/session/session_store.h"
#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kBookmarks = QStringLiteral("/api/v1/me/bookmarks");
const QString kUnavailable = QStringLiteral("/api/v1/me/bookmarks/unavailable");

// The cursor goes in as given: nullptr becomes a JSON null and "" stays an empty string. The tests
// need both forms, so they must not be folded into one here.
Json page(std::initializer_list<qint64> ids, bool hasMore, Json cursor)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back({{"id", id}, {"title", "t"}});
    return {{"items", items}, {"has_more", hasMore}, {"next_cursor", std::move(cursor)}};
}

class BookmarkGroupDetailStateTest : public ImRestTest
{
protected:
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                // The cast fixes the lambda's return type as a pointer to the interface; without
                // it the type would be deduced as a pointer to the network class.
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
            feedRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<FeedRepository>(
                    std::make_shared<NetworkFeedRepository>(client));
            }),
        });
        server.on("GET", kUnavailable,
                  FakeReply::envelope({{"items", Json::array()}, {"has_more", false}}));
    }

    static QList<qint64> ids(const BookmarkGroupDetailState &state)
    {
        QList<qint64> out;
        for (const auto &post : state.posts())
            out.append(post->id);
        return out;
    }
};

TEST_F(BookmarkGroupDetailStateTest, PagesAppendOnlyWhatIsNew)
{
    BookmarkGroupDetailState state(*container, QStringLiteral("g1"));
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({1, 2, 3}, true, "c2")));
    runTask(state.reload());
    EXPECT_EQ(ids(state), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(state.hasMore());

    // Repeats across pages and within one are kept once, in their first place.
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({3, 4, 4, 5}, false, nullptr)));
    runTask(state.loadMore());
    EXPECT_EQ(ids(state), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(state.hasMore());
    // The second page said has_more false, so this call must return without a request. The count
    // stays at 2: one for the reload and one for the first loadMore.
    runTask(state.loadMore());
    EXPECT_EQ(server.count("GET", kBookmarks), 2) << "no page after the last";
    EXPECT_EQ(
        server.requestsTo("GET", kBookmarks)[1].query.queryItemValue(QStringLiteral("cursor")),
        QStringLiteral("c2"));

    // A failed page keeps what is shown and says so.
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({1}, true, "c9")));
    // Reloading swaps the five posts for post 1 and turns hasMore on again; without that the next
    // loadMore would send nothing and never meet the 502.
    runTask(state.reload());
    server.enqueue("GET", kBookmarks, FakeReply::raw(502));
    runTask(state.loadMore());
    EXPECT_EQ(state.loadMoreError(), QStringLiteral("加载更多失败，可重试"));
    EXPECT_EQ(ids(state), (QList<qint64>{1}));
}

TEST_F(BookmarkGroupDetailStateTest, AllBookmarksEndWhereTheCursorDoes)
{
    BookmarkGroupDetailState state(*container, QStringLiteral("all"));
    // The feed's lenient page: more, but nowhere to go on from.
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({1, 2}, true, "")));
    runTask(state.reload());
    EXPECT_EQ(ids(state), (QList<qint64>{1, 2}));
    EXPECT_FALSE(state.hasMore());
    runTask(state.loadMore());
    EXPECT_EQ(server.count("GET", kBookmarks), 1);
    EXPECT_FALSE(
        server.requestsTo("GET", kBookmarks)[0].query.hasQueryItem(QStringLiteral("group_id")));
}

TEST_F(BookmarkGroupDetailStateTest, AnOvertakenReloadChangesNothing)
{
    BookmarkGroupDetailState state(*container, QStringLiteral("g1"));
    server.enqueue("GET", kBookmarks, FakeReply::held());
    TaskProbe<void> older(state.reload());
    // The older request must have taken the held reply before the next one is queued; otherwise
    // the two reloads could get each other's answers.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({7}, false, nullptr)));
    runTask(state.reload());
    server.release(FakeReply::envelope(page({1, 2}, false, nullptr)));
    ASSERT_TRUE(waitUntil([&] { return older.done(); }));
    EXPECT_EQ(ids(state), (QList<qint64>{7}));
    EXPECT_FALSE(state.loading());

    // A first page that fails shows the read error and keeps nothing stale.
    server.enqueue("GET", kBookmarks, FakeReply::envelope(page({1}, true, "")));
    runTask(state.reload());
    EXPECT_EQ(state.loadError(), QStringLiteral("收藏暂时无法读取，请重试"));
}

} // namespace
