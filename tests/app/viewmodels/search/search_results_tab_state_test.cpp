// One results tab against a loopback service: stale answers, paging, the
// texts of its failures, the automatic paging distance, and the follows and
// joins made from its cards.
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/search/search_results_tab_state.h"
#include "framework/async/spawn.h"
#include "search_fixture.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using Body = SearchResultsTabState::Body;
using Footer = SearchResultsTabState::Footer;

namespace {

const QString kResults = QStringLiteral("/api/v1/search/results");

// A null cursor leaves next_cursor out of the page altogether instead of sending it as null.
json posts(std::initializer_list<int> ids, const char *cursor, bool more)
{
    json items = json::array();
    for (int id : ids)
        items.push_back({{"id", id}, {"title", "帖子 " + std::to_string(id)}});
    json page = {{"items", items}, {"has_more", more}};
    if (cursor)
        page["next_cursor"] = cursor;
    return page;
}

// Wraps a page as the answer of the content scope. The keyword in it is fixed, whatever the tab
// searched for.
json contents(json page)
{
    return {{"keyword", "旅行"}, {"scope", "content"}, {"contents", page}};
}

// Gives an empty string when the request has no cursor parameter, which is how a first-page
// request is recognised.
QString cursorOf(const RecordedRequest &request)
{
    return QUrlQuery(request.rawQuery).queryItemValue(QStringLiteral("cursor"));
}

class SearchTabTest : public ::testing::Test, public SearchFixture
{
protected:
    // The scope counts only on the first call, which creates the tab; later calls return that same
    // tab and ignore the argument. A test for another scope must therefore pass it the first time.
    SearchResultsTabState &tab(SearchScope scope = SearchScope::content)
    {
        if (!m_tab)
            m_tab = std::make_unique<SearchResultsTabState>(*container, scope);
        return *m_tab;
    }
    // Waits for both the first load and a following page. It uses the tab directly, so tab() must
    // have been called before.
    bool settled()
    {
        return waitUntil([&] { return !m_tab->isLoading() && !m_tab->isLoadingMore(); });
    }
    // Only for the content scope after a successful answer, since it reads the results and their
    // contents without checking for either.
    QList<qint64> shownPosts()
    {
        QList<qint64> ids;
        for (const FeedPost &post : m_tab->results()->data().contents->items)
            ids.append(post.id);
        return ids;
    }
    // The tab was built on the container, so it is dropped here while the container still exists.
    // The server is held first, so that no further answer is sent meanwhile.
    void TearDown() override
    {
        server.holdEverything();
        m_tab.reset();
    }

    std::unique_ptr<SearchResultsTabState> m_tab;
};

TEST_F(SearchTabTest, AnAnswerForAnEarlierKeywordIsIgnored)
{
    // The queued reply serves the first request and is held open; the standing reply below serves
    // the request of the second keyword.
    server.enqueue("GET", kResults, FakeReply::held());
    server.on("GET", kResults, FakeReply::envelope(contents(posts({2}, nullptr, false))));
    tab().setKeyword(QStringLiteral("旧"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The spaces are trimmed from the keyword. The first request is known to be waiting at the
    // server by now, so the two really overlap.
    tab().setKeyword(QStringLiteral(" 新 "));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tab().keyword(), QStringLiteral("新"));
    EXPECT_EQ(shownPosts(), QList<qint64>{2});

    server.release("GET", kResults, FakeReply::envelope(contents(posts({1}, nullptr, false))));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 0; }));
    // A held count of zero only says that the server has let the answer go. Pending events are run
    // so that a wrongly accepted answer would have a chance to show up below.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownPosts(), QList<qint64>{2});
}

TEST_F(SearchTabTest, PagesOnByCursorUntilTheCursorRepeats)
{
    // The second page repeats post 2, which is shown once. The third page answers the request for
    // p2 with p2 again, so paging ends although has_more is still true; following it would ask for
    // the same page without end.
    server.enqueue("GET", kResults, FakeReply::envelope(contents(posts({1, 2}, "p1", true))));
    server.enqueue("GET", kResults, FakeReply::envelope(contents(posts({2, 3}, "p2", true))));
    server.enqueue("GET", kResults, FakeReply::envelope(contents(posts({4}, "p2", true))));
    tab().setKeyword(QStringLiteral("旅行"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tab().footer(), Footer::more);
    runTask(tab().loadMore());
    EXPECT_EQ(shownPosts(), (QList<qint64>{1, 2, 3}));
    runTask(tab().loadMore());
    EXPECT_EQ(shownPosts(), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(tab().footer(), Footer::end);
    runTask(tab().loadMore()); // nothing more is asked for
    // Four loads were started, counting the first, but only three requests went out: without a
    // cursor, then with p1, then with p2.
    const auto sent = server.requestsTo("GET", kResults);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(cursorOf(sent[0]), QString());
    EXPECT_EQ(cursorOf(sent[1]), QStringLiteral("p1"));
    EXPECT_EQ(cursorOf(sent[2]), QStringLiteral("p2"));
}

TEST_F(SearchTabTest, FailuresShowTheirTextsWithAndWithoutHeldResults)
{
    // A failure in both layers: code 50000 in the envelope and HTTP status 500, with no data.
    const FakeReply busy = FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
    server.enqueue("GET", kResults, busy);
    // Nothing has been loaded yet, so the failure takes up the whole body.
    tab(SearchScope::communities).setKeyword(QStringLiteral("旅行"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tab().body(), Body::failed);

    // Has more pages and a cursor, which the load-more step at the end of this test needs in order
    // to send a request.
    server.enqueue("GET", kResults,
                   FakeReply::envelope({{"communities",
                                         {{"items", json::array({{{"id", 5}, {"name", "旅行"}}})},
                                          {"has_more", true},
                                          {"next_cursor", "c1"}}}}));
    runTask(tab().load());
    EXPECT_EQ(tab().body(), Body::list);
    EXPECT_FALSE(tab().showsRefreshFailure());

    // The same failure as at the start, but now there are results to keep, so it is reported
    // beside the list instead of in its place.
    server.enqueue("GET", kResults, busy);
    runTask(tab().load());
    EXPECT_EQ(tab().body(), Body::list); // the held results stay
    EXPECT_TRUE(tab().showsRefreshFailure());

    server.enqueue("GET", kResults, busy);
    runTask(tab().loadMore());
    // The retry belongs to the footer and the list above it is untouched. Distance 0 would
    // otherwise be well inside the automatic paging range.
    EXPECT_EQ(tab().footer(), Footer::retry);
    // A load-more error stops the automatic paging; the button still retries.
    EXPECT_FALSE(tab().shouldAutoLoad(0));
}

TEST_F(SearchTabTest, AutomaticPagingStartsUnderOneHundredSixtyPixels)
{
    // The limit itself is excluded: 159 starts a load, 160 does not. No keyword is needed to ask.
    EXPECT_TRUE(tab().shouldAutoLoad(159));
    EXPECT_FALSE(tab().shouldAutoLoad(160));
    EXPECT_FALSE(tab().shouldAutoLoad(161));
}

TEST_F(SearchTabTest, EmptyKeywordAndEmptyResultsHaveTheirOwnTexts)
{
    // Trimming leaves nothing, so the tab sends no request and settles at once.
    tab().setKeyword(QStringLiteral("   "));
    EXPECT_EQ(tab().body(), Body::noKeyword);
    EXPECT_EQ(server.requestsTo("GET", kResults).size(), 0);
    // The answer has no section for the content scope at all, which counts as no results and not
    // as a failure.
    server.on("GET", kResults, FakeReply::envelope({{"keyword", "x"}}));
    tab().setKeyword(QStringLiteral("x"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tab().body(), Body::noResults);
}

// One creator, id 9, with 10 followers, so that a changed count can be told from the loaded one.
json creatorsAnswer(bool following)
{
    return {{"creators",
             {{"items",
               json::array({{{"id", 9}, {"display_name", "阿远"}, {"follower_count", 10},
                             {"is_following", following}}})},
              {"has_more", false}}}};
}

TEST_F(SearchTabTest, AFollowIsGuardedPerCreatorAndPublishedToTheSession)
{
    // Following sends PUT and unfollowing sends DELETE to this same path.
    const QString follow = QStringLiteral("/api/v1/me/followed-creators/9");
    server.on("GET", kResults, FakeReply::envelope(creatorsAnswer(false)));
    tab(SearchScope::creators).setKeyword(QStringLiteral("阿远"));
    ASSERT_TRUE(settled());
    std::vector<CreatorFollowEvent> events;
    // The returned subscription is kept in a local so that it lasts for the whole test. States
    // without an event are skipped, so the list holds just the published follow changes.
    auto listening = container->listen(
        creatorFollowCoordinatorProvider,
        [&](const CreatorFollowCoordinatorState &state) {
            if (state.event)
                events.push_back(*state.event);
        });

    server.enqueue("PUT", follow, FakeReply::held());
    // Started without waiting, because the held answer would otherwise block the test before the
    // second tap.
    spawn(tab().toggleFollow(9), QStringLiteral("test"));
    spawn(tab().toggleFollow(9), QStringLiteral("test")); // swallowed by the guard
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(tab().isFollowBusy(9));
    server.release("PUT", follow,
                   FakeReply::envelope({{"is_following", true},
                                        {"follower_count", 11},
                                        {"changed", true}}));
    // The guard is lifted only once the answer has been handled, so the request count and the card
    // can be checked after it.
    ASSERT_TRUE(waitUntil([&] { return !tab().isFollowBusy(9); }));
    EXPECT_EQ(server.requestsTo("PUT", follow).size(), 1);
    const CreatorSummary shown = *tab().results()->creator(9);
    EXPECT_TRUE(shown.isFollowing);
    EXPECT_EQ(shown.followerCount, 11);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].creatorId, 9);
    EXPECT_TRUE(events[0].isFollowing);
    EXPECT_EQ(events[0].followerCount, 11);
    // The event names the session it was made in, so it can be matched to the account that
    // followed.
    EXPECT_EQ(events[0].identity, container->read(sessionIdentityProvider));

    // A pending projection publishes no count; a failure only says so.
    clock->advance(std::chrono::seconds(1));
    // The creator is now followed, so the next toggle unfollows. The answer does carry a count of
    // 11, but with projection_pending set the event leaves the count empty.
    server.enqueue("DELETE", follow,
                   FakeReply::envelope({{"is_following", false},
                                        {"follower_count", 11},
                                        {"projection_pending", true}}));
    runTask(tab().toggleFollow(9));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[1].followerCount);

    clock->advance(std::chrono::seconds(1));
    // Attached only now, so the one signal expected comes from the toggle that fails.
    QSignalSpy failures(&tab(), &SearchResultsTabState::failed);
    server.enqueue("PUT", follow, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    runTask(tab().toggleFollow(9));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), QStringLiteral("关注操作失败"));
    // The card is still unfollowed, as it was before the attempt, and no third event is published.
    EXPECT_FALSE(tab().results()->creator(9)->isFollowing);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(SearchTabTest, AJoinIsBusyUntilAnsweredAndReplacesTheCard)
{
    const QString membership = QStringLiteral("/api/v1/communities/5/membership");
    // Community 5 takes the successful join and its repeats; community 6 is kept for the failing
    // one.
    server.on("GET", kResults,
              FakeReply::envelope(
                  {{"communities",
                    {{"items", json::array({{{"id", 5}, {"name", "夜骑小队"}, {"member_count", 3}},
                                            {{"id", 6}, {"name", "旅行团"}}})},
                     {"has_more", false}}}}));
    tab(SearchScope::communities).setKeyword(QStringLiteral("旅行"));
    ASSERT_TRUE(settled());

    // Held open so that the busy state can be seen and a second join can be tried during the
    // first.
    server.enqueue("PUT", membership, FakeReply::held());
    spawn(tab().join(5), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(tab().isJoining(5));
    spawn(tab().join(5), QStringLiteral("test")); // already joining
    server.release("PUT", membership, FakeReply::envelope({{"joined", true}}));
    ASSERT_TRUE(waitUntil([&] { return !tab().isJoining(5); }));
    // Of the two joins started, one reached the server.
    EXPECT_EQ(server.requestsTo("PUT", membership).size(), 1);
    const CommunitySummary joined = *tab().results()->community(5);
    // The answer says only that the join succeeded, yet the card's count goes from 3 to 4 and the
    // viewer becomes a member.
    EXPECT_TRUE(joined.viewer.isJoined);
    EXPECT_EQ(joined.memberCount, 4);
    runTask(tab().join(5)); // a member: nothing is sent
    EXPECT_EQ(server.requestsTo("PUT", membership).size(), 1);

    QSignalSpy failures(&tab(), &SearchResultsTabState::failed);
    server.on("PUT", QStringLiteral("/api/v1/communities/6/membership"),
              FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    runTask(tab().join(6));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), QStringLiteral("加入社区失败"));
    // The busy mark is cleared on failure too; otherwise the card could not be tried again.
    EXPECT_FALSE(tab().isJoining(6));
}

} // namespace
