// The discover tab's view model against a loopback server on a virtual clock,
// through the app's own feed and community clients.
#include "app/api/community/network_community_repository.h"
#include "app/api/post/network_feed_repository.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/discover/discover_account_state.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The server is scripted and counted by method and path, so these must equal the paths the app's
// clients ask for. The query is not part of them; tests read it separately, as with the cursor and
// the scope.
const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");
const QString kFollowing = QStringLiteral("/api/v1/feeds/following");
const QString kCommunities = QStringLiteral("/api/v1/communities");
const QString kMine = QStringLiteral("/api/v1/me/communities");

// Compared word for word with a tab's message. The text is the one thing that tells the kinds of
// failure apart here, so a change of wording in the view model has to be made here too.
const QString kFirstLoadFailed = QStringLiteral("发现页暂时加载失败");
const QString kRefreshFailed = QStringLiteral("刷新失败，当前展示上次内容");
const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请稍后重试");
const QString kPartialFailure = QStringLiteral("部分社区内容加载失败，可稍后重试");
const QString kMembershipFailed = QStringLiteral("社区操作失败，请稍后重试");

// A post as the service lists it; `creator` 0 for a plain user's post.
json post(qint64 id, qint64 creator = 0, qint64 likes = 1)
{
    json item{{"id", id},
              {"title", "帖子" + std::to_string(id)},
              {"like_count", likes},
              {"comment_count", 2},
              {"viewer", {{"is_liked", false}, {"is_bookmarked", false}}},
              {"is_following", creator != 0}};
    // Left out rather than sent as null or 0 for a plain user. is_following hangs on the same
    // argument: post(1, 7) is a followed creator's post, while post(3) has neither a creator nor a
    // follow.
    if (creator != 0)
        item["creator_id"] = creator;
    return item;
}

// has_more is derived from the cursor, so the two cannot disagree: page(x, "c1") says there is
// more, page(x) sends a null cursor and says there is not.
json page(json items, json next = nullptr)
{
    // The cursor is copied here, not moved, because the entry after it still asks whether it is
    // null.
    return {{"items", std::move(items)},
            {"next_cursor", next},
            {"has_more", !next.is_null()},
            {"comment_presentation", "v2"}};
}

json postsPage(std::initializer_list<qint64> ids, json next = nullptr)
{
    // An explicit array, so that an empty id list is sent as an empty array; a default json value
    // would go out as null.
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(post(id));
    return page(items, std::move(next));
}

// joined sets both is_joined and can_post. The member count is a fixed 10, which is what a test
// that joins counts up from.
json community(qint64 id, bool joined)
{
    return {{"id", id},
            {"name", "社区" + std::to_string(id)},
            {"member_count", 10},
            {"viewer", {{"is_joined", joined}, {"role", "member"}, {"can_post", joined}}}};
}

// Keeps order and repeats, so comparing the result with a literal list checks the order of the
// posts and the absence of duplicates in one go.
QList<qint64> idsOf(const QList<FeedPost> &posts)
{
    QList<qint64> ids;
    for (const FeedPost &p : posts)
        ids << p.id;
    return ids;
}

QList<qint64> idsOf(const QList<CommunitySummary> &communities)
{
    QList<qint64> ids;
    for (const CommunitySummary &c : communities)
        ids << c.id;
    return ids;
}

// Gives the first post with the id, or null when the list has none.
const FeedPost *find(const QList<FeedPost> &posts, qint64 id)
{
    for (const FeedPost &p : posts) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

// A build's Ref, as the sign-out hands one to its steps.
inline const Provider<Ref> stepRefProvider([](Ref &ref) { return ref; });

// Follow broadcasts as they might reach the list: any identity.
class ScriptedFollowCoordinator : public CreatorFollowCoordinator
{
public:
    // Replaces the coordinator's whole state, which is what its listeners see. No follow request
    // goes to the server, and the identity is whatever the event carries, so a test can pose as
    // another session.
    void broadcast(CreatorFollowEvent event)
    {
        setState(CreatorFollowCoordinatorState{event.identity, event.sequence, event});
    }
};

// Each test starts signed in as user 42, with the real network repositories on the fixture's
// client and a follow coordinator it can script. Requests therefore pass through the app's own
// parsing, and a test steers them by what it queues at the server.
class DiscoverViewModelTest : public ImRestTest
{
protected:
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container, so it is destroyed before it. The overrides capture this
    // fixture, whose base part with the client outlives both.
    ProviderSubscription held;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            feedRepositoryProvider.overrideWith([this](Ref &) {
                // The cast gives the lambda the interface's pointer type as its result; without it
                // the return type would be deduced as the concrete repository's.
                return std::static_pointer_cast<FeedRepository>(
                    std::make_shared<NetworkFeedRepository>(client));
            }),
            communityRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<CommunityRepository>(
                    std::make_shared<NetworkCommunityRepository>(client));
            }),
            creatorFollowCoordinatorProvider.overrideWith(
                [] { return std::make_shared<ScriptedFollowCoordinator>(); }),
        });
        // The page keeps it alive as the app's tab does.
        held = container->listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    }

    // Looked up again on each call instead of being kept, because restart() replaces the container
    // and the view model with it.
    DiscoverViewModel &model() { return container->read(discoverViewModelProvider.notifier()); }
    DiscoverViewState view() { return container->read(discoverViewModelProvider); }
    // A copy taken at the moment of the call. A test that stores it and goes on has to ask again
    // to see later changes.
    DiscoverTabState tab(int number) { return view().tab(number); }
    SessionIdentity identity() { return container->read(sessionIdentityProvider); }

    // For work that can end by itself, with its answer already queued. A held answer needs start()
    // instead, because the test must go on in order to release it.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    // A new app over the same server.
    void restart()
    {
        // The subscription belongs to the old container, so it is closed first, and SetUp then
        // builds both anew. The server is left alone: its request counts carry over, and tests
        // that restart have to compare with a count taken before.
        held.close();
        container.reset();
        SetUp();
    }
    // Answers the oldest held read of `path` once it has arrived.
    void answer(const QString &path, FakeReply reply)
    {
        // Remembers the release across repeated checks of the condition, so that one call answers
        // one read even if another to the same path is waiting.
        bool released = false;
        ASSERT_TRUE(waitUntil([&] {
            if (!released)
                released = server.release("GET", path, reply);
            return released;
        }));
    }
    // Lets the client's time limit pass once `held` requests wait at the server.
    void timeOut(int held)
    {
        // The request must have arrived before the clock moves; time that passes earlier would not
        // count against its limit.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() >= held; }));
        advance(std::chrono::seconds(16));
    }
    // Waits for at least this many. A test that needs the exact number checks the count
    // afterwards.
    void waitForRequests(const QByteArray &method, const QString &path, int count)
    {
        ASSERT_TRUE(waitUntil([&] { return server.count(method, path) >= count; }));
    }
    // Starts work whose answer the test holds or delays.
    TaskProbe<void> start(QCoro::Task<> task) { return TaskProbe<void>(std::move(task)); }

    // Broadcasts under the current session unless another identity is given, which lets a test
    // send an event the view model has to ignore.
    void follow(qint64 creatorId, bool following, std::optional<SessionIdentity> who = {})
    {
        // Static, so the number goes on rising across calls and tests, and no broadcast repeats
        // the sequence of an earlier one.
        static qint64 sequence = 0;
        // Holds because SetUp overrides this provider with the scripted coordinator; without that
        // override the cast would be invalid.
        auto &coordinator = static_cast<ScriptedFollowCoordinator &>(
            container->read(creatorFollowCoordinatorProvider.notifier()));
        coordinator.broadcast(CreatorFollowEvent{creatorId, following, std::nullopt,
                                                 who.value_or(identity()), ++sequence});
    }

    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        userId, SessionStore::Persist::No);
    }

    // The discovery and following feeds loaded, the following one selected.
    void loadBothFeeds(const json &discovery, const json &following)
    {
        // The discovery tab is the one selected at the start, so ensureInitialLoad reads it, and
        // selecting the other tab then triggers the second read. Tests that want the discovery tab
        // in front have to select it again afterwards.
        server.enqueue("GET", kDiscovery, FakeReply::envelope(discovery));
        run(model().ensureInitialLoad());
        server.enqueue("GET", kFollowing, FakeReply::envelope(following));
        run(model().selectTab(kDiscoverFollowingTab));
        ASSERT_TRUE(tab(kDiscoverFeedTab).hasLoaded);
        ASSERT_TRUE(tab(kDiscoverFollowingTab).hasLoaded);
    }
};

// Each case runs on a fresh app over the same server. The number of reads is what separates them:
// two for a time-out, one when the service answered with an error of either kind.
TEST_F(DiscoverViewModelTest, AFirstLoadIsRetriedOnceOnlyAfterATimeOut)
{
    struct Case
    {
        const char *name;
        std::optional<FakeReply> failure; // none: the read times out
        int requests;                     // how many reads one load makes
    };
    const Case cases[] = {
        {"time-out", std::nullopt, 2},
        {"server error", FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500), 1},
        {"refusal", FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both counts are baselines, since the server remembers the requests of the earlier cases.
        const int before = server.count("GET", kDiscovery);
        const int heldBefore = server.heldCount();
        // Queues exactly as many answers as reads are expected. With no failure given the answer
        // is held, and the read ends by the client's time limit.
        for (int read = 0; read < c.requests; ++read)
            server.enqueue("GET", kDiscovery, c.failure.value_or(FakeReply::held()));
        TaskProbe<void> load = start(model().ensureInitialLoad());
        // Checked before anything is awaited, so the loading state has to be set as soon as the
        // load starts, not when an answer comes.
        EXPECT_TRUE(tab(kDiscoverFeedTab).isLoading);
        if (!c.failure) {
            // A request that timed out still counts as held, so the retry is recognised by the
            // count going one higher: with a baseline of 0, first 1, then 2.
            timeOut(heldBefore + 1);
            timeOut(heldBefore + 2); // the retry, sent at once
        }
        ASSERT_TRUE(waitUntil([&] { return load.done(); }));
        EXPECT_EQ(server.count("GET", kDiscovery) - before, c.requests);

        const DiscoverTabState failed = tab(kDiscoverFeedTab);
        EXPECT_EQ(failed.message, kFirstLoadFailed);
        EXPECT_FALSE(failed.hasLoaded);
        EXPECT_FALSE(failed.isLoading);
        // A failed first load waits for the user.
        run(model().ensureInitialLoad());
        // The count has not moved, so asking for the initial load again after a failure sends
        // nothing, though the tab is still not loaded.
        EXPECT_EQ(server.count("GET", kDiscovery) - before, c.requests);
    }
}

// Follows a refresh from the pull to its time-out, and checks that a failure changes the message
// and the refreshing flag but neither the posts nor the cursor.
TEST_F(DiscoverViewModelTest, AFailedRefreshKeepsThePostsUnderANoticeAndIsNotRetried)
{
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1, 2}, "c1")));
    run(model().ensureInitialLoad());
    ASSERT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{1, 2}));

    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> refresh = start(model().refresh());
    EXPECT_TRUE(tab(kDiscoverFeedTab).isRefreshing);
    EXPECT_FALSE(tab(kDiscoverFeedTab).isLoading) << "the posts stay on screen";
    // A second pull while the first runs does nothing.
    run(model().refresh());
    // One held request is enough to wait for, because the second refresh returned without sending
    // any.
    timeOut(1);
    ASSERT_TRUE(waitUntil([&] { return refresh.done(); }));

    const DiscoverTabState shown = tab(kDiscoverFeedTab);
    // One read for the first load and one for the refresh; a retry would make it three.
    EXPECT_EQ(server.count("GET", kDiscovery), 2) << "a refresh is not retried";
    EXPECT_EQ(idsOf(shown.posts), (QList<qint64>{1, 2}));
    EXPECT_EQ(shown.message, kRefreshFailed);
    EXPECT_TRUE(shown.hasLoaded);
    EXPECT_FALSE(shown.isRefreshing);
    // The old cursor stays with the old posts, so paging can still go on from where it was.
    EXPECT_EQ(shown.nextCursor, QStringLiteral("c1"));
}

TEST_F(DiscoverViewModelTest, ABackgroundRefreshShowsNoRefreshingState)
{
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1})));
    run(model().ensureInitialLoad());
    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> refresh = start(model().refresh(true));
    // Looked at while the answer is held, the moment at which a refresh by the user would show its
    // indicator.
    EXPECT_FALSE(tab(kDiscoverFeedTab).isRefreshing);
    answer(kDiscovery, FakeReply::envelope(postsPage({3, 1})));
    ASSERT_TRUE(waitUntil([&] { return refresh.done(); }));
    // A refresh replaces the list and does not append to it: the held answer turns {1} into {3,
    // 1}, in the service's order.
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{3, 1}));
}

TEST_F(DiscoverViewModelTest, ARepeatedIdIsListedOnceWithinAPageAndAcrossPages)
{
    // The id 2 comes twice within one page, and the cursor has blanks around it, so this one
    // answer tests both the removal of repeats and the trimming.
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1, 2, 2, 3}, " c1 ")));
    run(model().ensureInitialLoad());
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(tab(kDiscoverFeedTab).nextCursor, QStringLiteral("c1")) << "trimmed";

    // Against the listed 1, 2, 3 this page repeats 3 and 1 and holds 4 twice, so just 4 and 5 are
    // added, in the order they first appear.
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({3, 4, 1, 4, 5}, "c2")));
    run(model().loadMore());
    // The cursor goes back to the service in its trimmed form.
    EXPECT_EQ(server.requestsTo("GET", kDiscovery).last().query.queryItemValue("cursor"),
              QStringLiteral("c1"));
    const DiscoverTabState shown = tab(kDiscoverFeedTab);
    EXPECT_EQ(idsOf(shown.posts), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(shown.nextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(shown.hasMore);
    EXPECT_FALSE(shown.isLoadingMore);
}

// Goes through the three ways of asking for more: while a page is already loading, after a
// failure, and at the end of the list.
TEST_F(DiscoverViewModelTest, LoadingMoreRunsOnlyWhenThereIsMoreAndAFailureKeepsTheItems)
{
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1, 2}, "c1")));
    run(model().ensureInitialLoad());

    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> more = start(model().loadMore());
    EXPECT_TRUE(tab(kDiscoverFeedTab).isLoadingMore);
    run(model().loadMore()); // while one runs: nothing
    timeOut(1);
    ASSERT_TRUE(waitUntil([&] { return more.done(); }));
    // The first page and the one that timed out. The call made in between added none.
    EXPECT_EQ(server.count("GET", kDiscovery), 2) << "no retry, no second page at once";
    EXPECT_EQ(tab(kDiscoverFeedTab).message, kLoadMoreFailed);
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{1, 2}));
    EXPECT_FALSE(tab(kDiscoverFeedTab).isLoadingMore);

    // The same call works again after the failure, since the items and the cursor were kept. This
    // page has no cursor, which ends the list, and the success clears the old message.
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({3})));
    run(model().loadMore());
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(tab(kDiscoverFeedTab).message.has_value());
    EXPECT_FALSE(tab(kDiscoverFeedTab).hasMore);
    run(model().loadMore()); // the end: nothing more is asked for
    // First page, failed page, second page. The last call sent nothing because hasMore was false
    // by then.
    EXPECT_EQ(server.count("GET", kDiscovery), 3);
}

TEST_F(DiscoverViewModelTest, ALikeSyncedWhileThePageIsInFlightShowsOnTheFetchedCopy)
{
    // The answer is held so that the sync falls between the request and its reply. The service's
    // copy is thus older than the like.
    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> load = start(model().ensureInitialLoad());

    FeedPost liked = FeedPost::fromJson(post(1, 0, 3));
    liked = liked.copyWith({.likeCount = 4, .commentCount = 5, .isLiked = true});
    // No post is listed yet, so the view model has to remember the change until the pending answer
    // brings post 1.
    model().syncPostInteractions(liked);

    answer(kDiscovery, FakeReply::envelope(postsPage({1, 2})));
    ASSERT_TRUE(waitUntil([&] { return load.done(); }));
    const QList<FeedPost> posts = tab(kDiscoverFeedTab).posts;
    ASSERT_EQ(idsOf(posts), (QList<qint64>{1, 2}));
    // The fetched copy says 1 like and 2 comments; the synced 4 and 5 win because they are newer
    // than the request.
    EXPECT_EQ(posts[0].likeCount, 4);
    EXPECT_EQ(posts[0].commentCount, 5);
    EXPECT_TRUE(posts[0].isLiked);
    EXPECT_EQ(posts[0].title, QStringLiteral("帖子1")) << "only the interactions are taken";
    EXPECT_FALSE(posts[1].isLiked);
    // The overlay every row resolves through has it too.
    EXPECT_TRUE(container->read(postInteractionCoordinatorProvider).resolve(posts[0]).isLiked);

    // A page fetched after the sync is the service's word.
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1, 2})));
    run(model().refresh());
    // Back to the service's count of 1. The remembered change applies to answers already under way
    // when it was made, not to later ones.
    EXPECT_EQ(tab(kDiscoverFeedTab).posts[0].likeCount, 1);
}

TEST_F(DiscoverViewModelTest, SyncedInteractionsReachEveryTabsCopiesAtOnce)
{
    // Post 1 is listed in both feeds and post 2 in one, so the test sees the change reach both
    // copies of the first and leave the second alone.
    loadBothFeeds(page({post(1, 7), post(2)}), page({post(1, 7)}));
    FeedPost changed = tab(kDiscoverFeedTab)
                           .posts[0]
                           .copyWith({.likeCount = 9, .isLiked = true, .isBookmarked = true});
    model().syncPostInteractions(changed);
    for (int number : {kDiscoverFeedTab, kDiscoverFollowingTab}) {
        const FeedPost shown = tab(number).posts[0];
        EXPECT_EQ(shown.likeCount, 9) << number;
        EXPECT_TRUE(shown.isLiked && shown.isBookmarked) << number;
    }
    EXPECT_EQ(tab(kDiscoverFeedTab).posts[1].likeCount, 1);
}

TEST_F(DiscoverViewModelTest, UnfollowingTakesTheCreatorOffTheFollowingFeedAndReloadsIt)
{
    // Creator 7 has post 1 and creator 8 has post 2 in both feeds. The following feed also has a
    // cursor, so that its removal can be seen.
    loadBothFeeds(page({post(1, 7), post(2, 8), post(3)}), page({post(1, 7), post(2, 8)}, "f1"));
    ASSERT_EQ(view().selectedTab, kDiscoverFollowingTab);

    // Queued before the broadcast, because the broadcast itself starts the reload, and held so
    // that the state before the answer can be checked.
    server.enqueue("GET", kFollowing, FakeReply::held());
    follow(7, false);

    const DiscoverTabState following = tab(kDiscoverFollowingTab);
    // Post 1 goes while the reload is still waiting, and the feed can no longer be paged, since
    // its cursor belonged to the list as it was.
    EXPECT_EQ(idsOf(following.posts), QList<qint64>{2}) << "at once";
    EXPECT_FALSE(following.nextCursor.has_value());
    EXPECT_FALSE(following.hasMore);
    const FeedPost *elsewhere = find(tab(kDiscoverFeedTab).posts, 1);
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->isFollowing);
    // The discovery feed keeps the post and merely loses its follow mark, as that feed is not
    // limited to followed creators.
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), (QList<qint64>{1, 2, 3}));
    // The selected following feed reloads as a refresh at once.
    EXPECT_TRUE(model().isStale(kDiscoverFollowingTab));
    EXPECT_TRUE(tab(kDiscoverFollowingTab).isRefreshing);
    answer(kFollowing, FakeReply::envelope(page({post(2, 8)})));
    EXPECT_EQ(server.count("GET", kFollowing), 2);
    // The view model started this reload by itself, so there is no task to wait for and the test
    // watches the state.
    ASSERT_TRUE(waitUntil([&] { return !tab(kDiscoverFollowingTab).isRefreshing; }));
    EXPECT_FALSE(model().isStale(kDiscoverFollowingTab));
    EXPECT_EQ(idsOf(tab(kDiscoverFollowingTab).posts), QList<qint64>{2});
}

TEST_F(DiscoverViewModelTest, AFollowingFeedLeftBehindReloadsWhenItIsSelected)
{
    loadBothFeeds(page({post(1, 7)}), page({post(1, 7), post(2, 8)}));
    run(model().selectTab(kDiscoverFeedTab));
    // Taken after leaving the tab, so that any further read of the following feed shows up against
    // it.
    const int reads = server.count("GET", kFollowing);

    follow(8, false);
    EXPECT_EQ(server.count("GET", kFollowing), reads) << "not while another tab shows";
    EXPECT_TRUE(model().isStale(kDiscoverFollowingTab));
    // Creator 8's post leaves the hidden list at once, while the reload waits for the tab to be
    // selected.
    EXPECT_EQ(idsOf(tab(kDiscoverFollowingTab).posts), QList<qint64>{1});

    server.enqueue("GET", kFollowing, FakeReply::envelope(page({post(1, 7), post(4, 7)})));
    run(model().selectTab(kDiscoverFollowingTab));
    EXPECT_EQ(server.count("GET", kFollowing), reads + 1);
    // The new page replaces the old list, and post 4 shows that the tab was read again and not
    // just shown.
    EXPECT_EQ(idsOf(tab(kDiscoverFollowingTab).posts), (QList<qint64>{1, 4}));
    EXPECT_FALSE(model().isStale(kDiscoverFollowingTab));
    // Selected again with nothing new: shown as it is.
    run(model().selectTab(kDiscoverFollowingTab));
    EXPECT_EQ(server.count("GET", kFollowing), reads + 1);
}

TEST_F(DiscoverViewModelTest, FollowingMarksEveryTabsPostsOfTheCreatorAndOtherSessionsChangeNothing)
{
    json discovery = page({post(1, 7), post(2, 8), post(3)});
    // post() marks a creator's post as followed, so the mark is taken off here to give the later
    // follow something to change.
    discovery["items"][0]["is_following"] = false;
    loadBothFeeds(discovery, page({post(2, 8)}));
    run(model().selectTab(kDiscoverFeedTab));
    const DiscoverViewState before = view();

    // Under another sign-in, of the same user or another one.
    follow(7, true, SessionIdentity{identity().generation + 1, QStringLiteral("42")});
    // The event before this one differs in the generation alone and this one in the user alone, so
    // both parts of the identity have to match for an event to count.
    follow(8, false, SessionIdentity{identity().generation, QStringLiteral("43")});
    EXPECT_EQ(view(), before);
    EXPECT_FALSE(model().isStale(kDiscoverFollowingTab));

    follow(7, true);
    EXPECT_TRUE(find(tab(kDiscoverFeedTab).posts, 1)->isFollowing);
    // Following adds no posts to the feed by itself. The feed is marked stale, and the creator's
    // posts can come with its next read.
    EXPECT_EQ(idsOf(tab(kDiscoverFollowingTab).posts), QList<qint64>{2});
    EXPECT_TRUE(model().isStale(kDiscoverFollowingTab));
}

TEST_F(DiscoverViewModelTest, AFollowChangeDuringARequestReachesItsAnswer)
{
    loadBothFeeds(page({post(1)}), page({post(1, 7)}));
    run(model().selectTab(kDiscoverFeedTab));
    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> refresh = start(model().refresh());
    // The discovery tab lists no post of creator 7 at this point, so the change has to be kept for
    // the answer still to come.
    follow(7, false);
    // The service still calls post 5 followed, because post() says so for any creator. The
    // unfollow made during the request overrides it.
    answer(kDiscovery, FakeReply::envelope(page({post(5, 7), post(6)})));
    ASSERT_TRUE(waitUntil([&] { return refresh.done(); }));
    EXPECT_FALSE(find(tab(kDiscoverFeedTab).posts, 5)->isFollowing)
        << "the answer predates the unfollow";
}

// Three rounds over the same tab: both lists succeed, one fails, both fail. They show that each
// list is kept or replaced on its own.
TEST_F(DiscoverViewModelTest, TheCommunityListsLoadSideBySideAndKeepWhatFailed)
{
    server.on("GET", kCommunities,
              FakeReply::envelope(page({community(1, true), community(2, false)}, "n1")));
    server.enqueue("GET", kMine, FakeReply::held());
    TaskProbe<void> first = start(model().selectTab(kDiscoverCommunitiesTab));
    // Both reads go out together: the full list is answered while the joined one waits.
    waitForRequests("GET", kCommunities, 1);
    waitForRequests("GET", kMine, 1);
    EXPECT_EQ(server.requestsTo("GET", kMine).first().query.queryItemValue("scope"),
              QStringLiteral("joined"));
    // The joined list is still held, so the load is not over although the other list has been
    // answered.
    EXPECT_FALSE(first.done());
    answer(kMine, FakeReply::envelope(page({community(1, true)})));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    DiscoverTabState shown = tab(kDiscoverCommunitiesTab);
    EXPECT_TRUE(shown.hasLoaded);
    EXPECT_FALSE(shown.message.has_value());
    EXPECT_EQ(idsOf(shown.joinedCommunities), QList<qint64>{1});
    EXPECT_EQ(idsOf(shown.communities), (QList<qint64>{1, 2}));
    EXPECT_EQ(shown.nextCursor, QStringLiteral("n1"));

    // The joined list fails while all communities load.
    server.on("GET", kCommunities, FakeReply::envelope(page({community(3, false)})));
    server.enqueue("GET", kMine, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    run(model().refresh());
    shown = tab(kDiscoverCommunitiesTab);
    EXPECT_EQ(shown.message, kPartialFailure);
    // The failed list keeps its old content {1}, while the other one is replaced by {3} and loses
    // its cursor, because the new page has none.
    EXPECT_EQ(idsOf(shown.joinedCommunities), QList<qint64>{1}) << "the previous list stays";
    EXPECT_EQ(idsOf(shown.communities), QList<qint64>{3});
    EXPECT_FALSE(shown.hasMore);

    // Both fail: the lists stay, and the tab counts as loaded as before.
    server.on("GET", kCommunities, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    server.enqueue("GET", kMine, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    run(model().refresh());
    shown = tab(kDiscoverCommunitiesTab);
    // With both lists failed the notice depends on the past: a tab that has loaded before says the
    // refresh failed, one that has not says the first load failed.
    EXPECT_EQ(shown.message, kRefreshFailed);
    EXPECT_TRUE(shown.hasLoaded);
    EXPECT_EQ(idsOf(shown.communities), QList<qint64>{3});
}

TEST_F(DiscoverViewModelTest, BothCommunityListsFailingOnAFirstLoadLeaveItUnloaded)
{
    server.on("GET", kCommunities, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    server.on("GET", kMine, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    run(model().selectTab(kDiscoverCommunitiesTab));
    DiscoverTabState shown = tab(kDiscoverCommunitiesTab);
    EXPECT_FALSE(shown.hasLoaded);
    EXPECT_EQ(shown.message, kFirstLoadFailed);

    // Only one of them answering is enough to show the tab.
    server.on("GET", kCommunities, FakeReply::envelope(page({community(2, false)})));
    // A refresh also serves a tab that never loaded. The joined list still fails here, hence the
    // partial notice beside the loaded state.
    run(model().refresh());
    shown = tab(kDiscoverCommunitiesTab);
    EXPECT_TRUE(shown.hasLoaded);
    EXPECT_EQ(shown.message, kPartialFailure);
    EXPECT_EQ(idsOf(shown.communities), QList<qint64>{2});
}

TEST_F(DiscoverViewModelTest, MoreCommunitiesAppendWithoutRepeats)
{
    server.on("GET", kMine, FakeReply::envelope(page(json::array())));
    server.enqueue("GET", kCommunities,
                   FakeReply::envelope(page({community(1, false), community(2, false)}, "n1")));
    run(model().selectTab(kDiscoverCommunitiesTab));
    // Community 2 comes again on the second page, as when the list shifts between two reads, and
    // must not appear twice.
    server.enqueue("GET", kCommunities,
                   FakeReply::envelope(page({community(2, false), community(3, false)})));
    run(model().loadMore());
    EXPECT_EQ(server.requestsTo("GET", kCommunities).last().query.queryItemValue("cursor"),
              QStringLiteral("n1"));
    EXPECT_EQ(idsOf(tab(kDiscoverCommunitiesTab).communities), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(server.count("GET", kMine), 1) << "paging reads only the full list";
}

TEST_F(DiscoverViewModelTest, JoiningSendsOneRequestPerCommunityAndMovesItIntoTheJoinedList)
{
    server.on("GET", kCommunities,
              FakeReply::envelope(page({community(1, true), community(2, false)})));
    server.on("GET", kMine, FakeReply::envelope(page({community(1, true)})));
    run(model().selectTab(kDiscoverCommunitiesTab));

    const QString membership = kCommunities + QStringLiteral("/2/membership");
    server.enqueue("PUT", membership, FakeReply::held());
    TaskProbe<void> join = start(model().toggleCommunityMembership(2));
    // Returns at once without a request, because the first toggle has put the id among the pending
    // ones. The probe is done before the server has answered anything.
    TaskProbe<void> again = start(model().toggleCommunityMembership(2));
    EXPECT_TRUE(again.done());
    waitForRequests("PUT", membership, 1);
    EXPECT_EQ(server.count("PUT", membership), 1);
    EXPECT_TRUE(tab(kDiscoverCommunitiesTab).pendingCommunityIds.contains(2));
    run(model().toggleCommunityMembership(99)); // listed nowhere: nothing
    // The two list reads and the one PUT; neither the repeated toggle nor the unknown id sent
    // anything.
    EXPECT_EQ(server.requests().size(), 3);

    ASSERT_TRUE(server.release("PUT", membership, FakeReply::envelope({{"joined", true}})));
    ASSERT_TRUE(waitUntil([&] { return join.done(); }));
    DiscoverTabState shown = tab(kDiscoverCommunitiesTab);
    EXPECT_TRUE(shown.pendingCommunityIds.isEmpty());
    EXPECT_EQ(idsOf(shown.joinedCommunities), (QList<qint64>{1, 2}));
    EXPECT_TRUE(shown.communities[1].viewer.isJoined);
    // One more than the 10 each community starts with.
    EXPECT_EQ(shown.communities[1].memberCount, 11);

    // Leaving through the joined list, which the service refuses.
    server.enqueue("DELETE", membership,
                   FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    // The same call now leaves, since the community is marked as joined. After the refusal it
    // stays in the joined list and is no longer pending, so it can be tried again.
    run(model().toggleCommunityMembership(2));
    shown = tab(kDiscoverCommunitiesTab);
    EXPECT_EQ(shown.message, kMembershipFailed);
    EXPECT_TRUE(shown.pendingCommunityIds.isEmpty());
    EXPECT_EQ(idsOf(shown.joinedCommunities), (QList<qint64>{1, 2}));

    server.enqueue("DELETE", membership, FakeReply::envelope({{"joined", false}}));
    run(model().toggleCommunityMembership(2));
    shown = tab(kDiscoverCommunitiesTab);
    // A later success removes the notice the failed attempt left behind.
    EXPECT_FALSE(shown.message.has_value());
    EXPECT_EQ(idsOf(shown.joinedCommunities), QList<qint64>{1});
    EXPECT_FALSE(shown.communities[1].viewer.isJoined);
}

TEST_F(DiscoverViewModelTest, ANewerLoadOfATabDropsTheOlderAnswer)
{
    // The older answer is delayed on the virtual clock, so it arrives after the newer load has
    // finished.
    server.enqueue("GET", kDiscovery,
                   FakeReply::envelope(postsPage({1})).after(std::chrono::seconds(2)));
    TaskProbe<void> older = start(model().ensureInitialLoad());
    waitForRequests("GET", kDiscovery, 1);
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({2})));
    // A refresh is let through while the first load still runs; that load's result then no longer
    // counts.
    run(model().refresh());
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), QList<qint64>{2});

    // Passes the two seconds of delay. The older task still ends, but its post 1 does not replace
    // post 2.
    advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitUntil([&] { return older.done(); }));
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), QList<qint64>{2});
}

TEST_F(DiscoverViewModelTest, AnotherAccountStartsEmptyAndLateAnswersAreDropped)
{
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1})));
    run(model().ensureInitialLoad());
    server.enqueue("GET", kDiscovery, FakeReply::held());
    TaskProbe<void> late = start(model().refresh());

    signInAs(QStringLiteral("43"));
    // The whole state equals a newly made one as soon as the session changes, before the old
    // account's read has been answered.
    EXPECT_EQ(view(), DiscoverViewState());
    answer(kDiscovery, FakeReply::envelope(postsPage({7})));
    ASSERT_TRUE(waitUntil([&] { return late.done(); }));
    // The answer meant for user 42 arrives under user 43 and leaves no trace, neither posts nor a
    // message.
    EXPECT_EQ(view(), DiscoverViewState());

    // The new account's own first load.
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({9})));
    run(model().ensureInitialLoad());
    EXPECT_EQ(idsOf(tab(kDiscoverFeedTab).posts), QList<qint64>{9});
}

TEST_F(DiscoverViewModelTest, TheSignOutLeavesTheNextAccountAnEmptyViewModel)
{
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({1})));
    run(model().ensureInitialLoad());
    // Also moves the selection off its initial tab, so the reset has to restore that as well as
    // the posts.
    run(model().selectTab(kDiscoverCommunitiesTab));
    ASSERT_NE(view(), DiscoverViewState());

    AccountStateRegistry registry;
    registerDiscoverAccountState(registry);
    // Runs what the registration added, with a Ref taken from the container so that it acts on
    // this test's view model.
    registry.invalidateAccountState(container->read(stepRefProvider));
    EXPECT_EQ(view(), DiscoverViewState());
}

TEST_F(DiscoverViewModelTest, SelectingTabsLoadsEachOnceAndIgnoresUnknownNumbers)
{
    server.on("GET", kFollowing, FakeReply::envelope(page({post(1, 7)})));
    // Neither number is a tab. The selection stays as it was and no request goes out.
    for (int number : {-1, 3})
        run(model().selectTab(number));
    EXPECT_EQ(view().selectedTab, kDiscoverFeedTab);
    EXPECT_TRUE(server.requests().isEmpty());

    run(model().selectTab(kDiscoverFollowingTab));
    EXPECT_TRUE(tab(kDiscoverFollowingTab).hasLoaded);
    EXPECT_FALSE(tab(kDiscoverFeedTab).hasLoaded) << "only the tab shown loads";
    server.enqueue("GET", kDiscovery, FakeReply::envelope(postsPage({2})));
    run(model().selectTab(kDiscoverFeedTab));
    run(model().ensureInitialLoad());
    run(model().selectTab(kDiscoverFollowingTab));
    run(model().ensureInitialLoad());
    // One read for each feed, although both were selected or asked for again after loading.
    EXPECT_EQ(server.count("GET", kFollowing), 1);
    EXPECT_EQ(server.count("GET", kDiscovery), 1);
}

} // namespace
