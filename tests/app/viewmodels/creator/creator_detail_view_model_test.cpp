// The creator homepage's view model against a loopback server, through the
// app's own creator and community clients.
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

using Value = AsyncValue<CreatorDetailViewState>;

// The creator id 5 in these paths must match the id the world's provider calls use and the one
// detail() answers.
const QString kCreator = QStringLiteral("/api/v1/creators/5");
const QString kPosts = QStringLiteral("/api/v1/creators/5/posts");
const QString kFollow = QStringLiteral("/api/v1/me/followed-creators/5");
const QString kEnter = QStringLiteral("/api/v1/creators/5/entry-community-memberships");

QString communityPosts(qint64 id)
{
    return QStringLiteral("/api/v1/communities/%1/posts").arg(id);
}

// Both tokens are built from the user id, so different users get different tokens.
AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

// By default the creator is not followed, has 100 followers and no community at all; the follow
// tests count from that 100.
json detail(json entry = nullptr, json communities = json::array())
{
    return {{"id", 5},
            {"display_name", "阿光"},
            {"follower_count", 100},
            {"is_following", false},
            {"entry_community", std::move(entry)},
            {"communities", std::move(communities)}};
}

// Without a title the id makes one, so two posts with the same id are alike unless a test passes a
// title to tell the copies apart.
json post(qint64 id, const std::string &title = {})
{
    return {{"id", id}, {"title", title.empty() ? "帖子" + std::to_string(id) : title}};
}

// `has_more` follows from the cursor, so the two cannot disagree: page(items, "p2") promises
// another page and page(items) is the last one.
json page(json items, json next = nullptr)
{
    return {{"items", std::move(items)}, {"next_cursor", next}, {"has_more", !next.is_null()}};
}

QList<qint64> idsOf(const PagedPostList &posts)
{
    QList<qint64> ids;
    for (const FeedPost &p : posts)
        ids.append(p.id);
    return ids;
}

// One signed-in app around a loopback server. A test scripts the replies first and then calls
// open(), or listen() when it has to act while the build is still running.
struct HomepageWorld
{
    HomepageWorld()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         std::optional<AuthTokenSnapshot>(account("7")))})
    {}
    // The destructor body runs before the members go, so the server is already holding requests
    // while the subscription and the container are torn down.
    ~HomepageWorld() { server.holdEverything(); }

    // Subscribing is what starts the build, and the kept subscription holds the provider in use
    // between reads.
    void listen()
    {
        subscription.emplace(
            container.listen(creatorDetailViewModelProvider(5), [](const Value &) {}));
    }
    // Starts the homepage and waits until its build settled.
    Value open()
    {
        // A test that already called listen() keeps its subscription, so open() then merely waits
        // for the build in progress.
        if (!subscription)
            listen();
        // An error also counts as settled, so callers that need a value must check hasValue()
        // first.
        EXPECT_TRUE(waitUntil([&] { return !current().isLoading(); }));
        return current();
    }
    Value current() { return container.read(creatorDetailViewModelProvider(5)); }
    // Needs a state that holds a value, so call it after open() or after a check.
    CreatorDetailViewState value() { return current().value(); }
    CreatorDetailViewModel &model()
    {
        return container.read(creatorDetailViewModelProvider(5).notifier());
    }
    SessionIdentity identity() { return container.read(sessionIdentityProvider); }
    // The event carries the session identity of the moment it is published, as an event from the
    // running session would.
    void publish(qint64 creatorId, bool following, std::optional<qint64> count)
    {
        container.read(creatorFollowCoordinatorProvider.notifier())
            .publish(creatorId, identity(), following, count);
    }

    // The order of declaration matters: the container's overrides use the engine, the clock and
    // the server, so these come first. On destruction the subscription goes first, then the
    // container, and the server after both.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
    std::optional<ProviderSubscription> subscription;
};

// Besides choosing the community, the load must read only the chosen one's posts, sorted by
// latest.
TEST(CreatorDetailViewModel, TheCommunityIsTheEntryCommunityElseTheFirstListedElseNone)
{
    struct Case
    {
        const char *name;
        json detail;
        std::optional<qint64> community;
    };
    const Case cases[] = {
        {"entry wins", detail({{"id", 8}, {"name", "画室"}}, {{{"id", 11}}}), 8},
        {"first listed", detail(nullptr, {{{"id", 11}}, {{"id", 12}}}), 11},
        {"none", detail(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomepageWorld w;
        w.server.on("GET", kCreator, FakeReply::envelope(c.detail));
        w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)})));
        // All three communities answer, each with its own post (108, 111 or 112), so a wrong
        // choice shows up as a wrong id and not as a failed request.
        for (const qint64 id : {8, 11, 12})
            w.server.on("GET", communityPosts(id),
                        FakeReply::envelope(page({post(100 + id)}, "cc")));
        const Value v = w.open();
        ASSERT_TRUE(v.hasValue());
        EXPECT_EQ(idsOf(v.value().posts), (QList<qint64>{1}));
        // Summed over the three communities, so a count of 1 also proves that the others were not
        // read.
        int communityReads = 0;
        for (const qint64 id : {8, 11, 12})
            communityReads += w.server.count("GET", communityPosts(id));
        if (c.community) {
            EXPECT_EQ(communityReads, 1);
            const auto sent = w.server.requestsTo("GET", communityPosts(*c.community));
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("sort")),
                      QStringLiteral("latest"));
            EXPECT_EQ(idsOf(v.value().communityPosts), (QList<qint64>{100 + *c.community}));
            EXPECT_TRUE(v.value().hasMoreCommunityPosts);
        } else {
            EXPECT_EQ(communityReads, 0);
            EXPECT_TRUE(v.value().communityPosts.isEmpty());
            EXPECT_FALSE(v.value().hasMoreCommunityPosts);
            // Without a community, loading more must do nothing: the two requests are still the
            // detail and the first posts page.
            runTask(w.model().loadMoreCommunityPosts());
            EXPECT_EQ(w.server.requests().size(), 2);
        }
    }
}

// The pages {1, 2, 3} and {2, 4, 4} merge to {1, 2, 3, 4}: post 2 stays second but takes the new
// title, and the 4 repeated within one page appears once.
TEST(CreatorDetailViewModel, ARepeatedPostKeepsItsFirstPlaceWithTheNewerCopy)
{
    HomepageWorld w;
    w.server.on("GET", kCreator, FakeReply::envelope(detail()));
    w.server.enqueue("GET", kPosts, FakeReply::envelope(page({post(1), post(2), post(3)}, "p2")));
    w.server.enqueue("GET", kPosts,
                     FakeReply::envelope(page({post(2, "改过的标题"), post(4), post(4)}, "p3")));
    w.open();
    runTask(w.model().loadMorePosts());
    const CreatorDetailViewState state = w.value();
    EXPECT_EQ(idsOf(state.posts), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(state.posts[1].title, QStringLiteral("改过的标题"));
    EXPECT_EQ(state.nextPostsCursor, QStringLiteral("p3"));
    EXPECT_TRUE(state.hasMorePosts);
    EXPECT_FALSE(state.loadingMorePosts);
    // Index 1 is the second posts request, which must carry the first page's cursor. value(1)
    // gives a default entry if there was none, so the check fails without an out-of-range access.
    EXPECT_EQ(w.server.requestsTo("GET", kPosts).value(1).query.queryItemValue(
                  QStringLiteral("cursor")),
              QStringLiteral("p2"));
}

TEST(CreatorDetailViewModel, AFailedNextPageOnlySetsItsFlagAndTheNextTryClearsIt)
{
    HomepageWorld w;
    w.server.on("GET", kCreator, FakeReply::envelope(detail({{"id", 8}})));
    // The posts replies are used in order: the first page for the build, the failure for the first
    // try, the held reply for the second.
    w.server.enqueue("GET", kPosts, FakeReply::envelope(page({post(1)}, "p2")));
    w.server.enqueue("GET", kPosts, FakeReply::envelope(nullptr, 50001, "服务繁忙", 500));
    w.server.enqueue("GET", kPosts, FakeReply::held());
    w.server.enqueue("GET", communityPosts(8), FakeReply::envelope(page({post(20)}, "c2")));
    w.server.enqueue("GET", communityPosts(8), FakeReply::raw(503));
    w.open();

    // These calls end normally even though the server fails; a paging error is kept in the state
    // and does not reach the caller, unlike a failed follow or refresh.
    runTask(w.model().loadMorePosts());
    runTask(w.model().loadMoreCommunityPosts());
    CreatorDetailViewState state = w.value();
    EXPECT_TRUE(state.postsLoadError);
    EXPECT_TRUE(state.communityLoadError);
    EXPECT_FALSE(state.loadingMorePosts);
    EXPECT_FALSE(state.loadingMoreCommunityPosts);
    EXPECT_EQ(idsOf(state.posts), (QList<qint64>{1}));
    // The cursor survives the failure, and so the next try asks for the same page.
    EXPECT_EQ(state.nextPostsCursor, QStringLiteral("p2"));

    // Started without waiting for its end, so the state can be looked at while the request is
    // open. The loading flag is set and the old error cleared before any reply.
    TaskProbe<void> retry(w.model().loadMorePosts());
    state = w.value();
    EXPECT_TRUE(state.loadingMorePosts);
    EXPECT_FALSE(state.postsLoadError);
    // While a page is loading, another request for it does nothing.
    runTask(w.model().loadMorePosts());
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    // Three requests are the build, the failed try and the held one; the call made in between
    // added none.
    EXPECT_EQ(w.server.count("GET", kPosts), 3);
    w.server.release("GET", kPosts, FakeReply::envelope(page({post(2)})));
    ASSERT_TRUE(waitUntil([&] { return retry.done(); }));
    EXPECT_EQ(idsOf(w.value().posts), (QList<qint64>{1, 2}));
    EXPECT_FALSE(w.value().hasMorePosts);
    // The last page came without a cursor, so there is nothing left to ask for and the count stays
    // at 3.
    runTask(w.model().loadMorePosts());
    EXPECT_EQ(w.server.count("GET", kPosts), 3);
}

// The tap shows its result at once, and the reply then confirms or corrects the count. A second
// tap in that time is dropped.
TEST(CreatorDetailViewModel, TwoQuickTapsSendOneRequestAndTheServiceDecidesTheOutcome)
{
    struct Case
    {
        const char *name;
        bool changed;
        qint64 shownCount;
    };
    // The service answers 5000 followers in both cases, and neither shows it: `changed` alone
    // decides whether the 101 shown early stays or goes back to 100.
    for (const Case &c : {Case{"changed", true, 101}, Case{"unchanged", false, 100}}) {
        SCOPED_TRACE(c.name);
        HomepageWorld w;
        w.server.on("GET", kCreator, FakeReply::envelope(detail()));
        w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)})));
        w.server.on("PUT", kFollow, FakeReply::held());
        w.open();
        QList<CreatorFollowEvent> events;
        const auto sub = w.container.listen(
            creatorFollowCoordinatorProvider,
            [&](const CreatorFollowCoordinatorState &s) {
                if (s.event)
                    events.append(*s.event);
            });

        TaskProbe<void> first(w.model().toggleFollow());
        // Still before any reply: the flag is flipped and the count is 100 + 1.
        EXPECT_TRUE(w.value().followSubmitting);
        EXPECT_TRUE(w.value().detail.summary.isFollowing);
        EXPECT_EQ(w.value().detail.summary.followerCount, 101);
        // Finishes although the PUT is held, because it returns without sending while the first
        // tap is submitting.
        runTask(w.model().toggleFollow());
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        w.server.release("PUT", kFollow,
                         FakeReply::envelope({{"is_following", true},
                                              {"follower_count", 5000},
                                              {"changed", c.changed}}));
        ASSERT_TRUE(waitUntil([&] { return first.done(); }));
        EXPECT_FALSE(first.failed());
        EXPECT_EQ(w.server.count("PUT", kFollow), 1);
        EXPECT_FALSE(w.value().followSubmitting);
        // Holds for "unchanged" too: the creator was already followed on the service, so only the
        // extra one in the count is taken back.
        EXPECT_TRUE(w.value().detail.summary.isFollowing);
        EXPECT_EQ(w.value().detail.summary.followerCount, c.shownCount);
        // One event for the whole exchange, with the settled count; the early display is not
        // published.
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].creatorId, 5);
        EXPECT_TRUE(events[0].isFollowing);
        EXPECT_EQ(events[0].followerCount, c.shownCount);
    }
}

// The creator is followed yet has 0 followers, so the summary must return to exactly 0, whatever
// count was shown in the meantime.
TEST(CreatorDetailViewModel, AFailedFollowPutsTheSummaryBackAndReachesTheCaller)
{
    HomepageWorld w;
    w.server.on("GET", kCreator,
                FakeReply::envelope({{"id", 5}, {"follower_count", 0}, {"is_following", true}}));
    w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)})));
    w.server.on("DELETE", kFollow, FakeReply::envelope(nullptr, 42901, "操作太频繁"));
    w.open();
    try {
        runTask(w.model().toggleFollow());
        // Reached only if the call did not throw; without it a swallowed failure would pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("操作太频繁"));
    }
    EXPECT_FALSE(w.value().followSubmitting);
    EXPECT_TRUE(w.value().detail.summary.isFollowing);
    EXPECT_EQ(w.value().detail.summary.followerCount, 0);
}

TEST(CreatorDetailViewModel, FollowEventsOfThisCreatorApplyAlsoWhenTheyArriveDuringTheLoad)
{
    HomepageWorld w;
    w.server.on("GET", kCreator, FakeReply::envelope(detail()));
    // Holding the posts reply keeps the build loading, which leaves room to publish events before
    // there is a value.
    w.server.on("GET", kPosts, FakeReply::held());
    w.listen();
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    // Creator 6 must be ignored, and creator 5's event must win over the 100 followers and the
    // unfollowed flag that the detail reply carries.
    w.publish(6, true, 999);
    w.publish(5, true, 777);
    w.server.release("GET", kPosts, FakeReply::envelope(page({post(1)})));
    const Value v = w.open();
    ASSERT_TRUE(v.hasValue());
    EXPECT_TRUE(v.value().detail.summary.isFollowing);
    EXPECT_EQ(v.value().detail.summary.followerCount, 777);

    // Without a count the shown one moves by one, and only when the flag changes.
    w.publish(6, false, 1);
    // The flag is already true and no count is given, so 777 stays; the next event flips the flag
    // and takes one off, giving 776.
    w.publish(5, true, std::nullopt);
    EXPECT_EQ(w.value().detail.summary.followerCount, 777);
    w.publish(5, false, std::nullopt);
    EXPECT_FALSE(w.value().detail.summary.isFollowing);
    EXPECT_EQ(w.value().detail.summary.followerCount, 776);
}

TEST(CreatorDetailViewModel, AFailedRefreshRestoresTheValueAndRethrows)
{
    HomepageWorld w;
    // One reply for the build, one for the refresh that fails and one for the refresh that
    // succeeds.
    w.server.enqueue("GET", kCreator, FakeReply::envelope(detail()));
    w.server.enqueue("GET", kCreator, FakeReply::envelope(nullptr, 50001, "服务繁忙"));
    w.server.enqueue("GET", kCreator, FakeReply::envelope(detail({{"id", 8}})));
    w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)}, "p2")));
    w.server.on("GET", communityPosts(8), FakeReply::envelope(page({post(30)})));
    const CreatorDetailViewState before = w.open().value();

    try {
        runTask(w.model().refresh());
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("服务繁忙"));
    }
    const Value after = w.current();
    // Neither loading nor an error may remain after the failure, since the caller has had the
    // exception and the page goes on showing the old value.
    EXPECT_FALSE(after.isLoading());
    ASSERT_TRUE(after.hasValue());
    EXPECT_FALSE(after.hasError());
    EXPECT_EQ(after.value(), before);

    runTask(w.model().refresh());
    EXPECT_EQ(w.server.count("GET", kCreator), 3);
    // Only the third detail names community 8, so post 30 proves that the reload chose the
    // community afresh and read its posts.
    EXPECT_EQ(idsOf(w.value().communityPosts), (QList<qint64>{30}));
    // Paging still works from the restored and the reloaded value.
    w.server.on("GET", kPosts, FakeReply::envelope(page({post(2)})));
    runTask(w.model().loadMorePosts());
    EXPECT_EQ(idsOf(w.value().posts), (QList<qint64>{1, 2}));
}

TEST(CreatorDetailViewModel, KeptAfterItsPageClosesAndReopenedWithoutARequest)
{
    HomepageWorld w;
    w.server.on("GET", kCreator, FakeReply::envelope(detail()));
    w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)})));
    w.open();
    w.subscription.reset();
    // Runs pending events after the last subscription is gone, so that a provider about to be
    // dropped would be gone before the second listen.
    drainEvents();
    const auto again =
        w.container.listen(creatorDetailViewModelProvider(5), [](const Value &) {});
    // Read at once, with no wait: a fresh build would still be loading here.
    EXPECT_TRUE(w.current().hasValue());
    EXPECT_EQ(w.server.count("GET", kCreator), 1);
    EXPECT_EQ(w.server.count("GET", kPosts), 1);
}

// Joining must be visible in two places: the homepage reads its detail again, and the discover
// page goes back to tab 0.
TEST(CreatorDetailViewModel, EnteringTheCommunityReloadsTheHomepageAndTheDiscoverTab)
{
    HomepageWorld w;
    // The two details differ only in `is_joined`, so a joined homepage can come only from a second
    // read.
    w.server.enqueue("GET", kCreator,
                     FakeReply::envelope(detail({{"id", 8}, {"is_joined", false}})));
    w.server.enqueue("GET", kCreator,
                     FakeReply::envelope(detail({{"id", 8}, {"is_joined", true}})));
    w.server.on("GET", kPosts, FakeReply::envelope(page({post(1)})));
    w.server.on("GET", communityPosts(8), FakeReply::envelope(page({})));
    w.server.on("POST", kEnter,
                FakeReply::envelope({{"community", {{"id", 8}, {"name", "画室"}, {"is_joined", true}}}}));
    w.open();
    ASSERT_FALSE(w.value().detail.entryCommunity->isJoined);
    // Keeps the discover provider in use, so its selected tab is not lost between the reads below.
    const auto discover = w.container.listen(discoverViewModelProvider,
                                             [](const DiscoverViewState &) {});
    // Moves off tab 0 first; otherwise the return to it could not be seen.
    runTask(w.container.read(discoverViewModelProvider.notifier()).selectTab(2));
    ASSERT_EQ(w.container.read(discoverViewModelProvider).selectedTab, 2);

    const EntryCommunity entered = runTask(w.model().enterCommunity());
    EXPECT_EQ(entered.id, 8);
    EXPECT_TRUE(entered.isJoined);
    // Checks only that the join request carries the header, whatever its value.
    EXPECT_TRUE(w.server.requestsTo("POST", kEnter).value(0).header("idempotency-key"));
    EXPECT_EQ(w.container.read(discoverViewModelProvider).selectedTab, 0);
    // open() may return the old value if the reload has not begun, so the wait below also asks for
    // the joined flag.
    w.open();
    ASSERT_TRUE(waitUntil([&] {
        return !w.current().isLoading() && w.current().hasValue() &&
               w.value().detail.entryCommunity->isJoined;
    }));
    EXPECT_EQ(w.server.count("GET", kCreator), 2);
}

TEST(CreatorDetailViewModel, TheSessionBoundsEveryRead)
{
    HomepageWorld w;
    w.server.on("GET", kCreator, FakeReply::envelope(detail()));
    w.server.enqueue("GET", kPosts, FakeReply::envelope(page({post(1)}, "p2")));
    w.server.enqueue("GET", kPosts, FakeReply::held());
    w.open();
    // Leaves a second page pending, so that signing out meets both a loaded value and a request
    // still under way.
    TaskProbe<void> more(w.model().loadMorePosts());
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

    // Signed out: the build fails the read check and the page left loading is dropped.
    w.container.read(sessionStoreProvider.notifier()).clear();
    ASSERT_TRUE(waitUntil([&] { return !w.current().isLoading(); }));
    // Null when there is no error or it is of another type, hence the check before it is used.
    const ApiException *error = w.current().errorAs<ApiException>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->type(), ApiExceptionType::cancelled);
    EXPECT_EQ(error->message(), QStringLiteral("登录会话已结束"));
    // The reply comes after the sign-out; the pending task must still end and must not write its
    // page.
    w.server.release("GET", kPosts, FakeReply::envelope(page({post(2)})));
    ASSERT_TRUE(waitUntil([&] { return more.done(); }));
    // Passes with no value at all, or with one that lacks the late post; two posts would mean that
    // the dropped page was merged.
    EXPECT_FALSE(w.current().hasValue() && w.value().posts.size() == 2);
}

} // namespace
