// The hall of fame's view model through the app's creator client against a
// loopback server, in a signed-in container.
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCreators = QStringLiteral("/api/v1/creators");
const QString kUpdating = QStringLiteral("正在更新，暂显示上次结果");

json creator(qint64 id, qint64 followers = 100, bool following = false, bool self = false)
{
    return {{"id", id},
            {"display_name", "UP " + std::to_string(id)},
            {"follower_count", followers},
            {"is_following", following},
            {"is_self", self}};
}

json page(json items, const char *next = nullptr)
{
    json data = {{"items", std::move(items)}, {"has_more", next != nullptr}};
    if (next)
        data["next_cursor"] = next;
    return data;
}

json pageOf(std::initializer_list<qint64> ids, const char *next = nullptr)
{
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(creator(id));
    return page(items, next);
}

QList<qint64> idsOf(const HallOfFameState &state)
{
    QList<qint64> ids;
    for (const CreatorSummary &c : state.items)
        ids << c.id;
    return ids;
}

const CreatorSummary &creatorIn(const HallOfFameState &state, qint64 id)
{
    for (const CreatorSummary &c : state.items) {
        if (c.id == id)
            return c;
    }
    throw std::runtime_error("creator not listed");
}

HomeCreatorFilterSelection sortedBy(HomeCreatorSort sort, std::optional<QString> category = {},
                                    std::optional<qint64> minimum = {})
{
    HomeCreatorFilterSelection selection;
    selection.sort = sort;
    selection.category = std::move(category);
    selection.minimumFollowers = minimum;
    return selection;
}

class HallOfFameViewModelTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription held;
    QString route = QStringLiteral("recommend");
    SessionIdentity opened;
    int readsBefore = 0;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("t-42"), QStringLiteral("r-42"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
        });
    }
    void TearDown() override
    {
        held.close();
        container.reset();
        drainEvents();
    }
    // A new app over the same server (its replies are all one-shot).
    void restart()
    {
        TearDown();
        SetUp();
    }

    HallOfFameKey key() const { return HallOfFameKey{route, opened}; }
    AsyncValue<HallOfFameState> value() { return container->read(hallOfFameViewModelProvider(key())); }
    HallOfFameState view() { return value().value(); }
    HallOfFameViewModel &model()
    {
        return container->read(hallOfFameViewModelProvider(key()).notifier());
    }
    SessionIdentity identity() { return container->read(sessionIdentityProvider); }
    // Reads of the creator list since the hall was opened.
    int reads() { return server.count("GET", kCreators) - readsBefore; }
    QString lastQuery() { return server.requestsTo("GET", kCreators).last().rawQuery; }

    // The hall opened on `category` as the page keeps it: watched, first page in.
    void open(const json &first, const QString &category = QStringLiteral("recommend"))
    {
        route = category;
        opened = identity();
        readsBefore = server.count("GET", kCreators);
        server.enqueue("GET", kCreators, FakeReply::envelope(first));
        held = container->listen(hallOfFameViewModelProvider(key()),
                                 [](const AsyncValue<HallOfFameState> &) {});
        ASSERT_TRUE(waitUntil([&] { return !value().isLoading(); }));
    }
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    bool toggle(qint64 id) { return runTask(model().toggleFollowing(id)); }
    void waitForHeld(int count)
    {
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() >= count; }));
    }
    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("t-") + userId, QStringLiteral("r-") + userId,
                        QStringLiteral("entry_home"), userId);
    }
    bool publishElsewhere(qint64 id, bool following, std::optional<qint64> count)
    {
        return container->read(creatorFollowCoordinatorProvider.notifier())
            .publish(id, identity(), following, count);
    }
};

TEST_F(HallOfFameViewModelTest, TheRouteCategoryIsTrimmedAndTheAllCreatorsTabSendsNone)
{
    struct Case
    {
        const char *route;
        const char *query;
    };
    const Case cases[] = {
        {"recommend", "sort=comprehensive"},
        {"", "sort=comprehensive"},
        {"   ", "sort=comprehensive"},
        {" recommend ", "sort=comprehensive"},
        {" art ", "category=art&sort=comprehensive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route);
        restart();
        open(pageOf({1}), QString::fromUtf8(c.route));
        ASSERT_TRUE(value().hasValue());
        EXPECT_EQ(lastQuery(), QString::fromLatin1(c.query));
        EXPECT_EQ(view().selection.category,
                  HomeCreatorFilterSelection::normalizedCategory(QString::fromUtf8(c.route)));
        EXPECT_TRUE(view().loaded);
        EXPECT_EQ(view().selection.sort, HomeCreatorSort::comprehensive);
    }
}

TEST_F(HallOfFameViewModelTest, ATabComesBackFromTheCacheUntilTheRankingChanges)
{
    open(pageOf({1, 2}));
    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({3})));
    run(model().selectCategory(QStringLiteral("art")));
    EXPECT_EQ(lastQuery(), QStringLiteral("category=art&sort=comprehensive"));
    EXPECT_EQ(idsOf(view()), (QList<qint64>{3}));

    // Back to the first tab: shown from the cache, no read.
    run(model().selectCategory(QStringLiteral("recommend")));
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2}));
    ASSERT_TRUE(model().pageFor(QStringLiteral("art")).has_value());
    EXPECT_EQ(idsOf(*model().pageFor(QStringLiteral("art"))), (QList<qint64>{3}));
    EXPECT_EQ(view().queryRevision, 0);

    // Another sort: every tab is read again under a new revision.
    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({4})));
    run(model().applySelection(sortedBy(HomeCreatorSort::followers, std::nullopt, 10000)));
    EXPECT_EQ(lastQuery(), QStringLiteral("sort=followers&min_followers=10000"));
    EXPECT_EQ(view().queryRevision, 1);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{4}));
    EXPECT_FALSE(model().pageFor(QStringLiteral("art")).has_value());

    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({5})));
    run(model().selectCategory(QStringLiteral(" art ")));
    EXPECT_EQ(reads(), 4);
    EXPECT_EQ(lastQuery(), QStringLiteral("category=art&sort=followers&min_followers=10000"));
    EXPECT_EQ(view().queryRevision, 1);
    EXPECT_EQ(view().selection.minimumFollowers, 10000);

    // A category change alone keeps the revision and the other tab.
    ASSERT_TRUE(model().pageFor(std::nullopt).has_value());
    EXPECT_EQ(idsOf(*model().pageFor(std::nullopt)), (QList<qint64>{4}));
}

TEST_F(HallOfFameViewModelTest, ARefreshShowsTheLastListAndIgnoresRepeatsWhileReading)
{
    open(pageOf({1, 2}, "c2"));
    server.enqueue("GET", kCreators, FakeReply::held());
    TaskProbe<void> refreshing(model().refresh());
    waitForHeld(1);
    EXPECT_TRUE(view().isRefreshing);
    EXPECT_EQ(view().message, kUpdating);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2}));

    // Neither a second refresh nor paging starts anything meanwhile.
    run(model().refresh());
    run(model().loadMore());
    drainEvents();
    EXPECT_EQ(reads(), 2);

    ASSERT_TRUE(server.release(FakeReply::envelope(pageOf({7}))));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done(); }));
    EXPECT_FALSE(view().isRefreshing);
    EXPECT_EQ(view().message, std::nullopt);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{7}));
}

TEST_F(HallOfFameViewModelTest, PagingNeedsACursorAndRunsOnceAtATime)
{
    struct Case
    {
        const char *name;
        json first;
    };
    const Case withoutCursor[] = {
        {"no more", pageOf({1}, nullptr)},
        {"more without cursor", page(json::array({creator(1)}))},
        {"blank cursor", pageOf({1}, "   ")},
    };
    for (const Case &c : withoutCursor) {
        SCOPED_TRACE(c.name);
        restart();
        json first = c.first;
        first["has_more"] = std::string(c.name) != "no more";
        open(first);
        run(model().loadMore());
        drainEvents();
        EXPECT_EQ(reads(), 1);
        EXPECT_FALSE(view().isLoadingMore);
    }

    restart();
    open(pageOf({1}, "c2"));
    server.enqueue("GET", kCreators, FakeReply::held());
    TaskProbe<void> paging(model().loadMore());
    waitForHeld(1);
    EXPECT_TRUE(view().isLoadingMore);
    run(model().loadMore());
    drainEvents();
    EXPECT_EQ(reads(), 2);
    ASSERT_TRUE(server.release(FakeReply::envelope(pageOf({2}))));
    ASSERT_TRUE(waitUntil([&] { return paging.done(); }));
    EXPECT_EQ(lastQuery(), QStringLiteral("sort=comprehensive&cursor=c2"));
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2}));
}

TEST_F(HallOfFameViewModelTest, AFurtherPageAddsOnlyCreatorsNotListedYetOnceEach)
{
    // The build's own list pages too, though no load gave it a token.
    open(pageOf({1, 2}, "c2"));
    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({2, 3, 3, 1, 4}, "c3")));
    run(model().loadMore());
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(view().nextCursor, QStringLiteral("c3"));
    EXPECT_TRUE(view().hasMore);

    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({5})));
    run(model().loadMore());
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(view().nextCursor, std::nullopt);
    EXPECT_FALSE(view().hasMore);
    EXPECT_FALSE(view().isLoadingMore);
}

TEST_F(HallOfFameViewModelTest, FailedReadsKeepWhatWasShownWithTheirNotice)
{
    open(pageOf({1, 2}, "c2"));

    server.enqueue("GET", kCreators, FakeReply::raw(500));
    run(model().loadMore());
    EXPECT_EQ(view().message, QStringLiteral("加载更多失败，请稍后重试"));
    EXPECT_FALSE(view().isLoadingMore);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2}));

    server.enqueue("GET", kCreators, FakeReply::raw(500));
    run(model().refresh());
    EXPECT_EQ(view().message, QStringLiteral("加载失败，当前展示上次内容"));
    EXPECT_FALSE(view().isRefreshing);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{1, 2}));

    // A tab that never loaded says so, and is read again when chosen again.
    server.enqueue("GET", kCreators, FakeReply::raw(500));
    run(model().selectCategory(QStringLiteral("art")));
    EXPECT_EQ(view().message, QStringLiteral("加载失败，请重试"));
    EXPECT_FALSE(view().loaded);
    EXPECT_TRUE(view().items.isEmpty());
    run(model().selectCategory(std::nullopt));
    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({9})));
    run(model().selectCategory(QStringLiteral("art")));
    EXPECT_EQ(reads(), 5);
    EXPECT_TRUE(view().loaded);
    EXPECT_EQ(idsOf(view()), (QList<qint64>{9}));
}

TEST_F(HallOfFameViewModelTest, AFailedFirstReadIsTheProvidersError)
{
    route = QStringLiteral("recommend");
    opened = identity();
    server.enqueue("GET", kCreators, FakeReply::raw(500));
    held = container->listen(hallOfFameViewModelProvider(key()),
                             [](const AsyncValue<HallOfFameState> &) {});
    ASSERT_TRUE(waitUntil([&] { return !value().isLoading(); }));
    EXPECT_TRUE(value().hasError());
    // Nothing published: the operations wait for a state.
    run(model().refresh());
    EXPECT_FALSE(runTask(model().toggleFollowing(1)));
    EXPECT_EQ(reads(), 1);
}

TEST_F(HallOfFameViewModelTest, OwnCreatorsAndSwitchesInFlightSendNothing)
{
    json items = json::array({creator(1, 100), creator(2, 50, false, true)});
    open(page(items));
    const QString follow1 = QStringLiteral("/api/v1/me/followed-creators/1");

    EXPECT_FALSE(toggle(2));
    EXPECT_FALSE(toggle(99));
    server.enqueue("PUT", follow1, FakeReply::held());
    TaskProbe<bool> first(model().toggleFollowing(1));
    waitForHeld(1);
    // Optimistic until the service answers.
    EXPECT_TRUE(creatorIn(view(), 1).isFollowing);
    EXPECT_EQ(creatorIn(view(), 1).followerCount, 101);
    EXPECT_TRUE(toggle(1));
    drainEvents();
    EXPECT_EQ(server.count("PUT", follow1), 1);
    EXPECT_EQ(server.requests().size(), 2);

    ASSERT_TRUE(server.release(FakeReply::envelope(
        {{"is_following", true}, {"follower_count", 101}, {"changed", true}})));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_TRUE(first.value());
}

TEST_F(HallOfFameViewModelTest, TheAnswerSetsTheFlagAndAnUnchangedOneTheCountFromBefore)
{
    struct Case
    {
        bool changed;
        qint64 shownCount;
    };
    // The service's own count (500) is never shown: lists lag behind it.
    for (const Case &c : {Case{true, 101}, Case{false, 100}}) {
        SCOPED_TRACE(c.changed);
        restart();
        open(page(json::array({creator(1, 100)})));
        server.enqueue("PUT", QStringLiteral("/api/v1/me/followed-creators/1"),
                       FakeReply::envelope({{"is_following", true},
                                            {"follower_count", 500},
                                            {"changed", c.changed}}));
        const qint64 before = container->read(creatorFollowCoordinatorProvider).sequence;
        EXPECT_TRUE(toggle(1));
        EXPECT_TRUE(creatorIn(view(), 1).isFollowing);
        EXPECT_EQ(creatorIn(view(), 1).followerCount, c.shownCount);

        const CreatorFollowCoordinatorState published =
            container->read(creatorFollowCoordinatorProvider);
        EXPECT_EQ(published.sequence, before + 1);
        ASSERT_TRUE(published.event.has_value());
        EXPECT_EQ(published.event->creatorId, 1);
        EXPECT_TRUE(published.event->isFollowing);
        EXPECT_EQ(published.event->followerCount, c.shownCount);
    }
}

TEST_F(HallOfFameViewModelTest, AFailedSwitchPutsTheCardBackInEveryTab)
{
    open(page(json::array({creator(1, 0, true)})));
    server.enqueue("GET", kCreators, FakeReply::envelope(page(json::array({creator(1, 0, true)}))));
    run(model().selectCategory(QStringLiteral("art")));

    server.enqueue("DELETE", QStringLiteral("/api/v1/me/followed-creators/1"), FakeReply::held());
    TaskProbe<bool> switching(model().toggleFollowing(1));
    waitForHeld(1);
    EXPECT_FALSE(creatorIn(view(), 1).isFollowing);
    EXPECT_EQ(creatorIn(view(), 1).followerCount, 0);
    EXPECT_FALSE(creatorIn(*model().pageFor(std::nullopt), 1).isFollowing);

    ASSERT_TRUE(server.release(FakeReply::raw(500)));
    ASSERT_TRUE(waitUntil([&] { return switching.done(); }));
    EXPECT_FALSE(switching.value());
    EXPECT_TRUE(creatorIn(view(), 1).isFollowing);
    EXPECT_TRUE(creatorIn(*model().pageFor(std::nullopt), 1).isFollowing);
    EXPECT_EQ(container->read(creatorFollowCoordinatorProvider).sequence, 0);
}

TEST_F(HallOfFameViewModelTest, FollowsMadeDuringAPageReadShowOnThatPage)
{
    open(page(json::array({creator(1, 100), creator(2, 100), creator(3, 100)})));
    // Before the read: the page that comes is newer and stands as it is.
    EXPECT_TRUE(publishElsewhere(3, true, 101));
    EXPECT_TRUE(creatorIn(view(), 3).isFollowing);

    server.enqueue("GET", kCreators, FakeReply::held());
    server.enqueue("PUT", QStringLiteral("/api/v1/me/followed-creators/2"), FakeReply::held());
    TaskProbe<void> refreshing(model().refresh());
    TaskProbe<bool> switching(model().toggleFollowing(2));
    waitForHeld(2);
    // Elsewhere, while the page is on its way; without a count it is derived.
    EXPECT_TRUE(publishElsewhere(1, true, std::nullopt));

    ASSERT_TRUE(server.release("GET", kCreators,
                               FakeReply::envelope(page(json::array(
                                   {creator(1, 100), creator(2, 100), creator(3, 100)})))));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done(); }));
    EXPECT_TRUE(creatorIn(view(), 1).isFollowing);
    EXPECT_EQ(creatorIn(view(), 1).followerCount, 101);
    // This view model's own switch, still unanswered, is laid over too.
    EXPECT_TRUE(creatorIn(view(), 2).isFollowing);
    EXPECT_EQ(creatorIn(view(), 2).followerCount, 101);
    EXPECT_FALSE(creatorIn(view(), 3).isFollowing);

    ASSERT_TRUE(server.release(FakeReply::envelope(
        {{"is_following", true}, {"follower_count", 101}, {"changed", true}})));
    ASSERT_TRUE(waitUntil([&] { return switching.done(); }));
}

TEST_F(HallOfFameViewModelTest, EventsOfAnotherSessionOrCreatorLeaveTheListAlone)
{
    open(page(json::array({creator(1, 100)})));
    auto &coordinator = container->read(creatorFollowCoordinatorProvider.notifier());
    EXPECT_FALSE(coordinator.publish(1, SessionIdentity{99, QStringLiteral("7")}, true, 5));
    EXPECT_TRUE(coordinator.publish(8, identity(), true, 5));
    EXPECT_FALSE(creatorIn(view(), 1).isFollowing);
    EXPECT_EQ(creatorIn(view(), 1).followerCount, 100);
}

TEST_F(HallOfFameViewModelTest, AfterTheSessionChangesNothingRunsAndNoTabIsGiven)
{
    open(page(json::array({creator(1, 100)}), QStringLiteral("art"));
    server.enqueue("GET", kCreators, FakeReply::envelope(pageOf({2}, "c2")));
    run(model().selectCategory(QStringLiteral("music")));
    const int before = reads();
    const qint64 revision = view().queryRevision;

    signInAs(QStringLiteral("43"));
    ASSERT_TRUE(waitUntil([&] { return value().hasValue() && !view().loaded; }));
    drainEvents();
    EXPECT_TRUE(view().items.isEmpty());
    EXPECT_FALSE(view().loaded);
    EXPECT_FALSE(view().hasMore);
    EXPECT_GT(view().queryRevision, revision);

    run(model().applySelection(sortedBy(HomeCreatorSort::posts)));
    run(model().selectCategory(QStringLiteral("art")));
    run(model().refresh());
    run(model().loadMore());
    EXPECT_FALSE(toggle(1));
    drainEvents();
    EXPECT_EQ(reads(), before);
    EXPECT_TRUE(server.requestsTo("PUT", QStringLiteral("/api/v1/me/followed-creators/1")).isEmpty());
    EXPECT_FALSE(model().pageFor(QStringLiteral("art")).has_value());
    EXPECT_FALSE(model().pageFor(QStringLiteral("music")).has_value());
}

TEST_F(HallOfFameViewModelTest, AReadAnsweredAfterTheSessionChangedIsDropped)
{
    open(pageOf({1}));
    server.enqueue("GET", kCreators, FakeReply::held());
    TaskProbe<void> refreshing(model().refresh());
    waitForHeld(1);
    signInAs(QStringLiteral("43"));
    server.release(FakeReply::envelope(pageOf({5})));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done(); }));
    drainEvents();
    EXPECT_TRUE(view().items.isEmpty());
    EXPECT_FALSE(view().isRefreshing);
}

} // namespace
