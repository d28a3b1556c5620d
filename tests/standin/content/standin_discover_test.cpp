// The discover tab's side of the stand-in: the two feeds as follows change
// them, and the test control that fails reads on purpose, driven both over
// plain HTTP and through the app's view model.
#include "app/api/client/http_client_factory.h"
#include "app/api/community/network_community_repository.h"
#include "app/api/post/network_feed_repository.h"
#include "app/session/session_store.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "content/content_seed.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/task_probe.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");
const QString kFollowing = QStringLiteral("/api/v1/feeds/following");
const QString kJoined = QStringLiteral("/api/v1/me/communities");
const QString kFaults = QStringLiteral("/control/read-faults");

class StandinDiscover : public StandinFixture
{
protected:
    SignedIn session;

    void SetUp() override
    {
        // Has to be set before the base SetUp: the server takes the flag up when it starts, which
        // is why the refusal test below calls restart() after turning it off.
        testMode = true;
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
    }

    HttpResult get(const QString &path) { return http->get(path, session.accessToken); }
    // Sends no access token, since the control needs no sign-in. The raw result is returned so
    // that callers can check an acceptance as well as a refusal.
    HttpResult failNext(const QString &path, int count, const char *fault)
    {
        return http->json("PUT", kFaults,
                          {{"path", path.toStdString()}, {"count", count}, {"fault", fault}});
    }

    // The creators of every post of the following feed, page by page.
    std::set<qint64> followedCreatorsInFeed()
    {
        std::set<qint64> creators;
        QString path = kFollowing + QStringLiteral("?limit=50");
        // The cap turns a has_more that never becomes false into a test failure instead of an
        // endless loop. At 50 posts a page it leaves room for 1 000 posts.
        for (int page = 0; page < 20; ++page) {
            const json data = get(path).data();
            for (const json &post : data["items"]) {
                // Reading a null or text id as a number would throw and end the test early, so
                // such a post is recorded as creator 0 and shows up when the sets are compared.
                creators.insert(post["creator_id"].is_number() ? post["creator_id"].get<qint64>()
                                                               : 0);
                EXPECT_EQ(post["is_following"], true) << post["id"];
            }
            if (!data["has_more"].get<bool>())
                return creators;
            // The cursor is encoded because a character such as "+" or "&" in it would otherwise
            // change the query. The limit is sent again with each page.
            path = kFollowing + QStringLiteral("?limit=50&cursor=") +
                   QString::fromUtf8(QUrl::toPercentEncoding(
                       QString::fromStdString(data["next_cursor"].get<std::string>())));
        }
        ADD_FAILURE() << "the feed never ends";
        return creators;
    }
};

TEST_F(StandinDiscover, FaultedReadsFailTheNextReadsOfTheirPathOnly)
{
    // The client's network stack may resend a dropped read on its own, so the
    // count here is ample and a count of 0 ends it.
    const HttpResult set = failNext(kDiscovery, 20, "drop");
    ASSERT_EQ(set.status, 200) << set.body.toStdString();
    EXPECT_EQ(set.data()["count"], 20);

    // Status 0 means that no HTTP answer arrived at all, unlike the 500 of a "server_error" fault.
    EXPECT_EQ(get(kDiscovery).status, 0) << "the connection closes without an answer";
    EXPECT_EQ(get(kFollowing).status, 200) << "another path reads as ever";
    EXPECT_EQ(get(kDiscovery + QStringLiteral("?limit=3")).status, 0) << "whatever the query";
    // Of the 20 armed drops only a few are used by now; without this call the next read would be
    // dropped as well.
    ASSERT_EQ(failNext(kDiscovery, 0, "drop").status, 200);
    EXPECT_EQ(get(kDiscovery).status, 200) << "ended";

    // A count of 1 is exact here: a 500 is a complete answer, so the network stack has no dropped
    // connection to resend. The first read takes the fault and the second gets 200.
    ASSERT_EQ(failNext(kJoined, 1, "server_error").status, 200);
    const HttpResult failed = get(kJoined + QStringLiteral("?scope=joined"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.code(), 50000);
    EXPECT_EQ(get(kJoined + QStringLiteral("?scope=joined")).status, 200);

    // Writes are never faulted, and a count of 0 ends the faults of a path.
    ASSERT_EQ(failNext(QStringLiteral("/api/v1/me/followed-creators/3003"), 3, "drop").status, 200);
    EXPECT_EQ(http->json("PUT", QStringLiteral("/api/v1/me/followed-creators/3003"), json::object(),
                         session.accessToken)
                  .status,
              200);
    ASSERT_EQ(failNext(kFollowing, 5, "server_error").status, 200);
    // Ending works by path and not by kind of fault: five "server_error" reads were armed, and a
    // count of 0 sent with "drop" still clears them.
    const HttpResult ended = failNext(kFollowing, 0, "drop");
    EXPECT_EQ(ended.data()["count"], 0);
    EXPECT_EQ(get(kFollowing).status, 200);
}

TEST_F(StandinDiscover, TheFaultControlRefusesWhatItCannotDo)
{
    // Each body breaks one rule: a count below 0 or as high as 101, a count sent as text, an
    // unknown fault, the control's own path as the target, and no path at all.
    const json bad[] = {
        {{"path", kDiscovery.toStdString()}, {"count", -1}, {"fault", "drop"}},
        {{"path", kDiscovery.toStdString()}, {"count", 101}, {"fault", "drop"}},
        {{"path", kDiscovery.toStdString()}, {"count", "2"}, {"fault", "drop"}},
        {{"path", kDiscovery.toStdString()}, {"count", 1}, {"fault", "slow"}},
        {{"path", "/control/read-faults"}, {"count", 1}, {"fault", "drop"}},
        {{"count", 1}, {"fault", "drop"}},
    };
    for (const json &body : bad) {
        const HttpResult refused = http->json("PUT", kFaults, body);
        EXPECT_EQ(refused.status, 400) << body.dump();
    }
    // The body is one the control accepts from failNext, so the 403 can only come from the Origin
    // header, which browsers add to such requests from a page.
    const HttpResult fromPage = http->send(
        "PUT", kFaults,
        QByteArray(R"({"path": "/api/v1/feeds/discovery", "count": 1, "fault": "drop"})"),
        {{"Content-Type", "application/json"}, {"Origin", "http://example.com"}});
    EXPECT_EQ(fromPage.status, 403);
    EXPECT_EQ(get(kDiscovery).status, 200) << "nothing was set";

    // Only a test run serves it.
    testMode = false;
    restart();
    EXPECT_EQ(failNext(kDiscovery, 1, "drop").status, 404);
}

TEST_F(StandinDiscover, FollowingAndUnfollowingChangeTheNextFollowingPage)
{
    // Comparing whole sets checks both directions: each seeded creator needs at least one post in
    // the feed, and a post of any other creator would add an id too many.
    const std::set<qint64> seeded(standin::kDemoFollowedCreatorIds.begin(),
                                  standin::kDemoFollowedCreatorIds.end());
    EXPECT_EQ(followedCreatorsInFeed(), seeded);

    const QString shop =
        QStringLiteral("/api/v1/me/followed-creators/%1").arg(standin::kDemoCreatorShop);
    // The seed follows the shop and the letter creator, so taking the shop away leaves one id.
    // Following the bakery then makes it two again, without a restart between the reads.
    ASSERT_EQ(http->del(shop, session.accessToken).status, 200);
    EXPECT_EQ(followedCreatorsInFeed(), std::set<qint64>{standin::kDemoCreatorLetter});

    const QString bakery =
        QStringLiteral("/api/v1/me/followed-creators/%1").arg(standin::kDemoCreatorBakery);
    ASSERT_EQ(http->json("PUT", bakery, json::object(), session.accessToken).status, 200);
    EXPECT_EQ(followedCreatorsInFeed(),
              (std::set<qint64>{standin::kDemoCreatorLetter, standin::kDemoCreatorBakery}));

    // Newest first, as the discovery feed.
    const json first = get(kFollowing + QStringLiteral("?limit=50")).data();
    // Comparing the times as text gives their order because they share one format. Equal times
    // pass, since only a later post after an earlier one breaks the order.
    for (std::size_t i = 1; i < first["items"].size(); ++i)
        EXPECT_GE(first["items"][i - 1]["published_at"].get<std::string>(),
                  first["items"][i]["published_at"].get<std::string>());
}

// The view model on the app's clients against the stand-in, signed in as 13800000001.
class StandinDiscoverViewModel : public StandinDiscover
{
protected:
    // Members are destroyed in reverse order, so the subscription goes first, then the container,
    // the client and last the fake session whose store the client was built on. Keep this order
    // when adding members.
    std::unique_ptr<FakeSession> fake;
    std::shared_ptr<NetworkClient> client;
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription held;

    void SetUp() override
    {
        StandinDiscover::SetUp();
        const AuthTokenSnapshot tokens{session.accessToken, session.refreshToken,
                                       QStringLiteral("entry_home"), session.userId};
        fake = std::make_unique<FakeSession>(tokens);
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake->store(), options),
            nullptr);
        // The overrides capture this and use the client only when a provider is built, so the
        // client must be set by then. The container gets the same tokens as the fake session, so
        // both speak for one account.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(tokens),
            feedRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<FeedRepository>(
                    std::make_shared<NetworkFeedRepository>(client));
            }),
            communityRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<CommunityRepository>(
                    std::make_shared<NetworkCommunityRepository>(client));
            }),
        });
        // The callback does nothing because only the subscription is wanted; tests read the state
        // through tab() instead.
        held = container->listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    }

    DiscoverViewModel &model() { return container->read(discoverViewModelProvider.notifier()); }
    DiscoverTabState tab(int number)
    {
        return container->read(discoverViewModelProvider).tab(number);
    }
    // Hands the task to a probe and runs the event loop until it is done. A failed ASSERT in here
    // leaves only this helper, so the calling test goes on with its next line.
    void run(QCoro::Task<> task)
    {
        TaskProbe<void> probe(std::move(task));
        ASSERT_TRUE(runUntil([&] { return probe.done(); }));
    }
    // Counts reads that were answered. Dropped ones are logged under fault="dropped" instead,
    // which is why a tab whose reads were all dropped still gives 0 below.
    int reads(const QString &route) const
    {
        return int(requestLog.filter(QStringLiteral("method=GET route=") + route).size());
    }
};

TEST_F(StandinDiscoverViewModel, AFirstLoadSurvivesOneDroppedConnectionButNotTwo)
{
    ASSERT_EQ(failNext(kDiscovery, 1, "drop").status, 200);
    run(model().ensureInitialLoad());
    DiscoverTabState shown = tab(kDiscoverFeedTab);
    EXPECT_TRUE(shown.hasLoaded);
    EXPECT_FALSE(shown.message.has_value());
    EXPECT_FALSE(shown.posts.isEmpty());
    EXPECT_TRUE(shown.hasMore);

    // The following feed's reads keep failing: the retry fails too, then the notice.
    ASSERT_EQ(failNext(kFollowing, 20, "drop").status, 200);
    run(model().selectTab(kDiscoverFollowingTab));
    shown = tab(kDiscoverFollowingTab);
    EXPECT_FALSE(shown.hasLoaded);
    EXPECT_EQ(shown.message, QStringLiteral("发现页暂时加载失败"));
    // The number of drops is not fixed, as the network stack may resend on its own, so the test
    // compares the count before and after the second call.
    const int dropped = int(requestLog.filter(QStringLiteral("fault=\"dropped\"")).size());
    run(model().ensureInitialLoad());
    EXPECT_EQ(int(requestLog.filter(QStringLiteral("fault=\"dropped\"")).size()), dropped)
        << "no automatic retry after that";
    EXPECT_EQ(reads(kFollowing), 0);

    // The user's retry.
    ASSERT_EQ(failNext(kFollowing, 0, "drop").status, 200);
    run(model().refresh());
    EXPECT_TRUE(tab(kDiscoverFollowingTab).hasLoaded);
    EXPECT_EQ(reads(kFollowing), 1);
}

TEST_F(StandinDiscoverViewModel, AFailingJoinedListLeavesTheFullListWithANotice)
{
    run(model().selectTab(kDiscoverCommunitiesTab));
    const DiscoverTabState loaded = tab(kDiscoverCommunitiesTab);
    ASSERT_TRUE(loaded.hasLoaded);
    ASSERT_EQ(loaded.joinedCommunities.size(), 4)
        << "the owned one, two joined and one joined without posting rights";

    // Only the joined list's path is faulted, so the full list still loads in the same refresh.
    // The joined communities must then be those of the load before, not an empty list.
    ASSERT_EQ(failNext(kJoined, 1, "server_error").status, 200);
    run(model().refresh());
    const DiscoverTabState shown = tab(kDiscoverCommunitiesTab);
    EXPECT_EQ(shown.message, QStringLiteral("部分社区内容加载失败，可稍后重试"));
    EXPECT_EQ(shown.joinedCommunities, loaded.joinedCommunities);
    EXPECT_FALSE(shown.communities.isEmpty());
}

} // namespace
