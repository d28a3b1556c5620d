// The creator discovery lists against a loopback service: both reads, the
// weekly star, follow switches and follow changes from other screens.
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/creator/treasure_creators_view_model.h"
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

// Both lists are read from this one path; the query alone tells the two requests apart.
const QString kCreators = QStringLiteral("/api/v1/creators");

// The default count of 100 is the base for the expected numbers below: one follow without an
// explicit count must show 101.
json creator(qint64 id, qint64 followers = 100, bool following = false)
{
    return {{"id", id},
            {"display_name", "UP " + std::to_string(id)},
            {"follower_count", followers},
            {"is_following", following}};
}

// Starts from an explicit array so that an empty page is sent as [] and not as null. It says
// has_more even when it has no items.
json page(std::initializer_list<json> items)
{
    json list = json::array();
    for (const json &entry : items)
        list.push_back(entry);
    return {{"items", list}, {"has_more", true}, {"next_cursor", "n"}};
}

// Compares the whole raw query, so a featured read that gained another parameter would be answered
// as the new-creator list.
bool isFeatured(const RecordedRequest &request)
{
    return request.rawQuery == QLatin1String("featured=true");
}

// Member order matters here. The engine, clock and server come before the container because its
// overrides use them, and on the way out the subscription goes first, then the container, then the
// server. A test sets the flags, pages or extra routes it needs and then calls start(), which is
// why the constructor starts no load.
struct TreasureFixture
{
    TreasureFixture()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                         AuthTokenSnapshot{QStringLiteral("t"), QStringLiteral("r"),
                                           QStringLiteral("entry_home"), QStringLiteral("42")}))})
    {
        // Runs for each request and reads the flags and pages at that moment, so a test can change
        // them up to the time a read arrives. Holding is decided first: a held read ignores the
        // failure flags.
        server.on("GET", kCreators, [this](const RecordedRequest &request) {
            if (holdReads)
                return FakeReply::held();
            if (isFeatured(request) ? failFeatured : failNew)
                return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
            return FakeReply::envelope(isFeatured(request) ? *featured : *fresh);
        });
    }
    // The flags and pages are declared after the server and so are destroyed before it. Telling
    // the server to hold in the destructor body, while all members still exist, keeps the handler
    // from reading them too late.
    ~TreasureFixture() { server.holdEverything(); }

    void start()
    {
        // The subscription is kept in a member so the provider stays listened to for the whole
        // test. The callback does nothing because the tests poll state() instead.
        listening = container.listen(treasureCreatorsViewModelProvider,
                                      [](const AsyncValue<TreasureCreatorsState> &) {});
    }
    AsyncValue<TreasureCreatorsState> state()
    {
        return container.read(treasureCreatorsViewModelProvider);
    }
    // True once loading has ended, by success or by failure, so a caller that needs a value has to
    // check for it separately.
    bool loaded()
    {
        return waitUntil([&] { return !state().isLoading(); });
    }
    TreasureCreatorsViewModel &model()
    {
        return container.read(treasureCreatorsViewModelProvider.notifier());
    }
    SessionIdentity identity() { return container.read(sessionIdentityProvider); }
    // Plays the part of another screen, under the identity signed in at the time of the call.
    // Without a count, a listed creator's own count moves by one; with a count, that number
    // replaces it.
    void publish(qint64 id, bool following, std::optional<qint64> count = std::nullopt)
    {
        container.read(creatorFollowCoordinatorProvider.notifier())
            .publish(id, identity(), following, count);
    }
    // Answers each held read with its own list.
    void releaseReads()
    {
        // Cleared before the loop so that a read arriving from now on is answered by the handler
        // and does not join the held ones.
        holdReads = false;
        while (server.heldCount() > 0) {
            const QList<RecordedRequest> sent = server.requestsTo("GET", kCreators);
            // Index of the oldest read still waiting, given that held reads are released in the
            // order they came. With two sent and two held it is 0; after one release, 2 - 1 = 1.
            // Its query then picks the matching page.
            const int answered = int(sent.size()) - server.heldCount();
            server.release("GET", kCreators,
                           FakeReply::envelope(isFeatured(sent[answered]) ? *featured : *fresh));
        }
    }
    static QList<qint64> idsOf(const QList<CreatorSummary> &list)
    {
        QList<qint64> ids;
        for (const CreatorSummary &c : list)
            ids.append(c.id);
        return ids;
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    // Shared: the server's handler reads them until it is told to hold.
    std::shared_ptr<json> featured = std::make_shared<json>(page({creator(3)}));
    // Creator 3 is in this list and is also the featured one, which lets the tests see it taken
    // out of the grid.
    std::shared_ptr<json> fresh =
        std::make_shared<json>(page({creator(5), creator(3), creator(6)}));
    bool holdReads = false;
    bool failFeatured = false;
    bool failNew = false;
    ProviderContainer container;
    ProviderSubscription listening;
};

TEST(TreasureCreatorsViewModel, SendsBothReadsAtOnceAndShowsTheStarOnlyInItsCard)
{
    TreasureFixture f;
    f.holdReads = true;
    f.start();
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 2; }))
        << "both reads are out before either is answered";
    QStringList queries;
    for (const RecordedRequest &request : f.server.requestsTo("GET", kCreators))
        queries.append(request.rawQuery);
    // The two reads go out together and may arrive in either order, so the queries are sorted
    // before comparing.
    queries.sort();
    EXPECT_EQ(queries, (QStringList{QStringLiteral("featured=true"),
                                    QStringLiteral("sort=new_creator")}));
    f.releaseReads();
    ASSERT_TRUE(f.loaded());
    const TreasureCreatorsState &state = f.state().value();
    ASSERT_TRUE(state.weeklyStar);
    EXPECT_EQ(state.weeklyStar->id, 3);
    // The server sent 5, 3, 6; creator 3 is the star and is left out, with the order of the others
    // kept.
    EXPECT_EQ(TreasureFixture::idsOf(state.newCreators), (QList<qint64>{5, 6}));
    EXPECT_EQ(state.identity, f.identity());
}

TEST(TreasureCreatorsViewModel, AnEmptyFeaturedPageLeavesEveryNewCreatorInTheGrid)
{
    TreasureFixture f;
    *f.featured = page({});
    f.start();
    ASSERT_TRUE(f.loaded());
    EXPECT_FALSE(f.state().value().weeklyStar);
    // With no star there is nothing to take out, so creator 3 stays in its place between 5 and 6.
    EXPECT_EQ(TreasureFixture::idsOf(f.state().value().newCreators), (QList<qint64>{5, 3, 6}));
}

TEST(TreasureCreatorsViewModel, EitherReadFailingFailsTheWhole)
{
    // One read fails per round while the other would be answered normally, so neither failure can
    // hide behind the other.
    for (const bool featuredFails : {true, false}) {
        SCOPED_TRACE(featuredFails);
        TreasureFixture f;
        f.failFeatured = featuredFails;
        f.failNew = !featuredFails;
        f.start();
        ASSERT_TRUE(f.loaded());
        EXPECT_TRUE(f.state().hasError());
        // The list that did arrive is not offered as a partial value.
        EXPECT_FALSE(f.state().hasValue());
    }
}

TEST(TreasureCreatorsViewModel, FollowChangesDuringTheLoadApplyWhenNewerThanItsStart)
{
    TreasureFixture f;
    // Before the load: the lists read afterwards already carry it.
    f.publish(6, true, 900);
    f.holdReads = true;
    f.start();
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 2; }));
    // Published while both reads are held, so the answers released below still say "not following"
    // with 100 followers, and the change has to be laid over them.
    f.publish(5, true);
    f.publish(3, true, 77);
    f.releaseReads();
    ASSERT_TRUE(f.loaded());
    const TreasureCreatorsState &state = f.state().value();
    EXPECT_TRUE(state.weeklyStar->isFollowing);
    // The published count replaces the server's 100; it is not added to it.
    EXPECT_EQ(state.weeklyStar->followerCount, 77);
    EXPECT_TRUE(state.newCreators[0].isFollowing);
    // No count was published for creator 5, so the loaded 100 goes up by one.
    EXPECT_EQ(state.newCreators[0].followerCount, 101);
    // Index 1 is creator 6, since 3 moved to the star card. Its change came before the load began,
    // so the server's answer stands and the published 900 is not used.
    EXPECT_FALSE(state.newCreators[1].isFollowing);
    EXPECT_EQ(state.newCreators[1].followerCount, 100);

    // Once loaded, another screen's change shows at once.
    f.publish(6, true);
    EXPECT_TRUE(f.state().value().newCreators[1].isFollowing);
    // The same kind of change after the load counts from the 100 on show: 100 + 1.
    EXPECT_EQ(f.state().value().newCreators[1].followerCount, 101);
}

TEST(TreasureCreatorsViewModel, AFollowTakesTheServersFlagAndMovesTheCountOnlyWhenChanged)
{
    struct Case
    {
        bool changed;
        qint64 count;
    };
    // With changed true the shown count goes from 100 to 101; with changed false the account
    // already followed the creator, so the flag turns on and the count stays 100.
    for (const Case c : {Case{true, 101}, Case{false, 100}}) {
        SCOPED_TRACE(c.changed);
        TreasureFixture f;
        // The reply's follower_count of 5000 is far from both expected counts, so the test fails
        // if that number reaches the screen.
        f.server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/5"),
                    FakeReply::envelope({{"is_following", true},
                                         {"follower_count", 5000},
                                         {"changed", c.changed}}));
        f.start();
        ASSERT_TRUE(f.loaded());
        const qint64 before = f.container.read(creatorFollowCoordinatorProvider).sequence;
        runTask(f.model().toggleFollowing(5));
        const CreatorSummary shown = f.state().value().newCreators[0];
        EXPECT_TRUE(shown.isFollowing);
        EXPECT_EQ(shown.followerCount, c.count);
        const auto coordinator = f.container.read(creatorFollowCoordinatorProvider);
        // One event is published per answered switch, even when the server reports that nothing
        // changed.
        EXPECT_EQ(coordinator.sequence, before + 1);
        ASSERT_TRUE(coordinator.event);
        // Other screens receive the count shown here, not the 5000 from the reply.
        EXPECT_EQ(coordinator.event->followerCount, c.count);
    }
}

TEST(TreasureCreatorsViewModel, ASecondTapInFlightAndAnUnlistedCreatorSendNothing)
{
    TreasureFixture f;
    const QString follow5 = QStringLiteral("/api/v1/me/followed-creators/5");
    // Held so that the first switch is still in flight when the second tap comes.
    f.server.on("PUT", follow5, FakeReply::held());
    f.start();
    ASSERT_TRUE(f.loaded());
    TaskProbe<void> first(f.model().toggleFollowing(5));
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
    TaskProbe<void> second(f.model().toggleFollowing(5));
    TaskProbe<void> unlisted(f.model().toggleFollowing(404));
    // Checked without waiting: both calls must finish on the spot, which they could not do if they
    // had a request to wait for. Creator 404 is in neither list.
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(unlisted.done());
    EXPECT_TRUE(f.model().isFollowInFlight(5));
    EXPECT_EQ(f.server.count("PUT", follow5), 1);
    f.server.release("PUT", follow5,
                     FakeReply::envelope({{"is_following", true}, {"changed", true}}));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    // The mark is gone by the time the task is done, so the next tap is free to send.
    EXPECT_FALSE(f.model().isFollowInFlight(5));
}

TEST(TreasureCreatorsViewModel, AFailedFollowChangesNothingAndIsRethrown)
{
    TreasureFixture f;
    const QString follow5 = QStringLiteral("/api/v1/me/followed-creators/5");
    // The queued failure answers the first PUT; the standing reply set below it answers the retry.
    f.server.enqueue("PUT", follow5,
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    f.server.on("PUT", follow5, FakeReply::envelope({{"is_following", true}, {"changed", true}}));
    f.start();
    ASSERT_TRUE(f.loaded());
    const TreasureCreatorsState before = f.state().value();
    EXPECT_THROW(runTask(f.model().toggleFollowing(5)), ApiException);
    // Compares the whole state, so neither the flag nor the count may have moved before the error
    // came back.
    EXPECT_EQ(f.state().value(), before);
    EXPECT_FALSE(f.model().isFollowInFlight(5));
    // This retry can send only because the failure also cleared the in-flight mark.
    runTask(f.model().toggleFollowing(5));
    EXPECT_TRUE(f.state().value().newCreators[0].isFollowing);
}

TEST(TreasureCreatorsViewModel, AnAnswerAfterAnotherSignInIsDropped)
{
    TreasureFixture f;
    const QString follow5 = QStringLiteral("/api/v1/me/followed-creators/5");
    f.server.on("PUT", follow5, FakeReply::held());
    f.start();
    ASSERT_TRUE(f.loaded());
    TaskProbe<void> follow(f.model().toggleFollowing(5));
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
    // Moves the session from user 42 to user 7 while user 42's switch is still unanswered.
    f.container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("t7"), QStringLiteral("r7"), QStringLiteral("entry_home"),
                    QStringLiteral("7"));
    // The new session's lists load while the switch is out.
    ASSERT_TRUE(waitUntil([&] {
        const auto value = f.state();
        // The identity check is needed because the old session's lists are also a loaded value;
        // without it the wait could end before the new lists are in.
        return !value.isLoading() && value.hasValue() && value.value().identity == f.identity();
    }));
    // The answer says the follow succeeded, but it belongs to user 42. Applying it would mark
    // creator 5 as followed in user 7's lists.
    f.server.release("PUT", follow5,
                     FakeReply::envelope({{"is_following", true}, {"changed", true}}));
    ASSERT_TRUE(waitUntil([&] { return follow.done(); }));
    EXPECT_FALSE(f.state().value().newCreators[0].isFollowing);
    // Nothing is published either, so the late answer does not reach other screens as user 7's
    // follow.
    EXPECT_FALSE(f.container.read(creatorFollowCoordinatorProvider).event);
}

} // namespace
