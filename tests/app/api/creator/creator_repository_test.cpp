/*
 * Tests the creator repository through its provider, against a loopback server. One group checks
 * the wire format: the query text, the methods, the headers and how replies become typed results,
 * including incomplete ones. The other follows the session: a read belongs to the session its
 * repository was made for and ends as cancelled when that session does, whereas follow and entry
 * requests still go out. Each test builds its own CreatorWorld, sets the replies, runs a task and
 * then compares the result with the recorded requests.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/creator/creator_repository_provider.h"
#include "app/api/creator/network_creator_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCreators = QStringLiteral("/api/v1/creators");
const QString kFollowed = QStringLiteral("/api/v1/me/followed-creators");
const QString kCreator5 = QStringLiteral("/api/v1/creators/5");
const QString kCreator5Posts = QStringLiteral("/api/v1/creators/5/posts");
const QString kFollow5 = QStringLiteral("/api/v1/me/followed-creators/5");
const QString kEnter5 = QStringLiteral("/api/v1/creators/5/entry-community-memberships");

// Tokens follow the user id, so account 7 sends Bearer t-7 and the tests can tell from the header
// which session made a request.
AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

// The flag has_more is true exactly when a cursor is given, so the two cannot contradict each
// other. With no ids the items are an empty array, not null.
json creatorPage(std::initializer_list<int> ids, const char *next = nullptr)
{
    json items = json::array();
    for (int id : ids)
        items.push_back({{"id", id}, {"display_name", "UP " + std::to_string(id)}});
    json page = {{"items", items}, {"has_more", next != nullptr}};
    if (next)
        page["next_cursor"] = next;
    return page;
}

// The container is the last member because it is built from the others and points to them. It is
// destroyed first, while the engine, server and clock still exist.
struct CreatorWorld
{
    explicit CreatorWorld(std::optional<AuthTokenSnapshot> initial = account("42"))
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(std::move(initial))})
    {}

    std::shared_ptr<CreatorRepository> repository()
    {
        // Reads without subscribing, so nothing here keeps the repository alive; a test that needs
        // that holds the returned pointer or listens itself.
        return container.read(creatorRepositoryProvider);
    }
    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    void signIn(const AuthTokenSnapshot &s)
    {
        session().setSession(s.accessToken, s.refreshToken, s.nextStep, s.userId);
    }
    void raiseBarrier()
    {
        // Marks a sign-out as under way while the session itself is still in the store.
        container.read(sessionTerminationBarrierProvider.notifier()).setState(true);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
};

QList<qint64> idsOf(const CursorPage<CreatorSummary> &page)
{
    QList<qint64> ids;
    for (const CreatorSummary &creator : page.items)
        ids.append(creator.id);
    return ids;
}

// The raw query is compared, not a parsed one, so both the order of the parameters and their
// escaping are fixed by this test.
TEST(CreatorRepository, TheCreatorListSendsOnlyTheFiltersGivenInTheServicesOrder)
{
    struct Case
    {
        CreatorListQuery query;
        const char *rawQuery;
    };
    // Unset and empty texts send nothing, but a follower limit of 0 is a real value and is sent as
    // max_followers=0. The text art&music becomes art%26music, and the cursor, though set early in
    // the struct, comes last.
    const Case cases[] = {
        {{}, ""},
        {{.category = QString(), .cursor = QString(), .sort = QString()}, ""},
        {{.category = QStringLiteral("art&music"),
          .cursor = QStringLiteral("c 1/="),
          .featured = true,
          .maximumFollowers = 0,
          .minimumFollowers = 10,
          .sort = QStringLiteral("followers")},
         "category=art%26music&sort=followers&featured=true&min_followers=10&max_followers=0&"
         "cursor=c%201%2F%3D"},
        {{.cursor = QStringLiteral("next"), .maximumFollowers = 500},
         "max_followers=500&cursor=next"},
        {{.sort = QStringLiteral("new_creator")}, "sort=new_creator"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rawQuery);
        // A new world for each case, so the request count starts at zero and one recorded request
        // is the expected total.
        CreatorWorld w;
        w.server.on("GET", kCreators, FakeReply::envelope(creatorPage({3, 4}, "n2")));
        const auto page = runTask(w.repository()->fetchCreators(c.query));
        EXPECT_EQ(idsOf(page), (QList<qint64>{3, 4}));
        EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));
        EXPECT_TRUE(page.hasMore);
        const auto sent = w.server.requestsTo("GET", kCreators);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].rawQuery, QString::fromLatin1(c.rawQuery));
        EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-42"));
    }
    // The filter text is the caller's and stays inside its own value.
    CreatorWorld w;
    w.server.on("GET", kCreators, FakeReply::envelope(creatorPage({})));
    runTask(w.repository()->fetchCreators({.category = QStringLiteral("a&featured=true#x")}));
    const auto sent = w.server.requestsTo("GET", kCreators);
    ASSERT_EQ(sent.size(), 1);
    // The ampersand, equals sign and hash all come back inside category. Without escaping, the
    // text would have added a featured filter of its own, which the next check rules out.
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded),
              QStringLiteral("a&featured=true#x"));
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("featured")));
}

TEST(CreatorRepository, PagedReadsSendACursorOnlyWhenThereIsOne)
{
    struct Case
    {
        std::optional<QString> cursor;
        const char *rawQuery;
    };
    // An empty cursor is treated like a missing one, so the first page is asked for without a bare
    // cursor parameter.
    const Case cases[] = {{std::nullopt, ""}, {QString(), ""}, {QStringLiteral("p2"), "cursor=p2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rawQuery);
        CreatorWorld w;
        w.server.on("GET", kFollowed, FakeReply::envelope(creatorPage({7})));
        // This page is deliberately irregular: the entries are under list, the flag is hasMore
        // with the number 1, one entry is a string and one id is text. Of the three entries two
        // survive, with ids 90 and 91.
        w.server.on(
            "GET", kCreator5Posts,
            FakeReply::envelope(
                {{"list", {{{"id", 90}, {"post_type", "creator"}}, "not a post", {{"id", "91"}}}},
                 {"hasMore", 1}}));
        EXPECT_EQ(idsOf(runTask(w.repository()->fetchFollowedCreators(c.cursor))),
                  (QList<qint64>{7}));
        const auto posts = runTask(w.repository()->fetchCreatorPosts(5, c.cursor));
        ASSERT_EQ(posts.items.size(), 2);
        EXPECT_EQ(posts.items[0].id, 90);
        EXPECT_EQ(posts.items[0].postType, QStringLiteral("creator"));
        EXPECT_EQ(posts.items[1].id, 91);
        EXPECT_TRUE(posts.hasMore);
        EXPECT_EQ(w.server.requestsTo("GET", kFollowed).value(0).rawQuery,
                  QString::fromLatin1(c.rawQuery));
        EXPECT_EQ(w.server.requestsTo("GET", kCreator5Posts).value(0).rawQuery,
                  QString::fromLatin1(c.rawQuery));
    }
}

TEST(CreatorRepository, AHomepageDecodesFromTheDataObjectAndFailsOtherwise)
{
    CreatorWorld w;
    // The two queued replies are used in order: the homepage for the first fetch, an array for the
    // second.
    w.server.enqueue("GET", kCreator5,
                     FakeReply::envelope({{"id", 5},
                                          {"display_name", nullptr},
                                          {"entry_community", {{"id", 8}, {"name", "画室"}}},
                                          {"pinned_works", {{{"post_id", 0}}, {{"post_id", 3}}}}}));
    w.server.enqueue("GET", kCreator5, FakeReply::envelope(json::array()));
    const CreatorDetail detail = runTask(w.repository()->fetchCreator(5));
    // A null name is replaced by the placeholder text, so the caller does not get an empty one.
    EXPECT_EQ(detail.summary.displayName, QStringLiteral("未命名 UP 主"));
    // The reply does not say whether the user has joined, and that reads as false.
    EXPECT_EQ(detail.entryCommunity, (EntryCommunity{8, QStringLiteral("画室"), false}));
    // Of the two pinned works the one with post id 0 is dropped, which leaves post 3.
    ASSERT_EQ(detail.pinnedWorks.size(), 1);
    EXPECT_EQ(detail.pinnedWorks[0].postId, 3);

    // The envelope itself is a success here. The fetch fails because its data is an array and not
    // an object, instead of returning a blank creator.
    const auto error = failureOf<ApiException>(w.repository()->fetchCreator(5));
    EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
}

TEST(CreatorRepository, FollowingPutsAndUnfollowingDeletesWithoutBodyOrQuery)
{
    CreatorWorld w;
    w.server.on("PUT", kFollow5,
                FakeReply::envelope({{"creator_id", 5},
                                     {"is_following", true},
                                     {"follower_count", 11},
                                     {"changed", true},
                                     {"projection_pending", false}}));
    // This answer leaves out changed and projection_pending and gives the count as text. The
    // result is false for both flags and 10 for the count.
    w.server.on("DELETE", kFollow5,
                FakeReply::envelope({{"is_following", false}, {"follower_count", "10"}}));
    CreatorSummary creator;
    // The id is enough: it forms the last part of the path, and no other field of the creator is
    // sent.
    creator.id = 5;

    EXPECT_EQ(runTask(w.repository()->setFollowing(creator, true)),
              (CreatorFollowMutationResult{true, 11, true, false}));
    EXPECT_EQ(runTask(w.repository()->setFollowing(creator, false)),
              (CreatorFollowMutationResult{false, 10, false, false}));
    // One request per method shows that following did not also send a DELETE, nor unfollowing a
    // PUT.
    for (const QByteArray &method : {QByteArray("PUT"), QByteArray("DELETE")}) {
        const auto sent = w.server.requestsTo(method, kFollow5);
        ASSERT_EQ(sent.size(), 1) << method.constData();
        EXPECT_TRUE(sent[0].body.isEmpty());
        EXPECT_TRUE(sent[0].rawQuery.isEmpty());
    }
}

TEST(CreatorRepository, EnteringTheEntryCommunitySendsAFreshKeyEachTime)
{
    CreatorWorld w;
    w.server.on(
        "POST", kEnter5,
        FakeReply::envelope(
            {{"community", {{"id", 8}, {"name", "画室"}, {"is_joined", 1}, {"can_enter", 1}}}}));
    // The same call twice on the same creator, so that the two keys can be compared. The joined
    // flag comes as the number 1 and is read as true.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runTask(w.repository()->enterEntryCommunity(5)),
                  (EntryCommunity{8, QStringLiteral("画室"), true}));
    }
    const auto sent = w.server.requestsTo("POST", kEnter5);
    ASSERT_EQ(sent.size(), 2);
    // A missing header becomes an empty array, which does not parse as a UUID and so fails the
    // null check below.
    const QByteArray first = sent[0].header("idempotency-key").value_or(QByteArray());
    const QByteArray second = sent[1].header("idempotency-key").value_or(QByteArray());
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(first)).isNull());
    // QUuid::Random is version 4, the randomly generated kind, so the key is not derived from the
    // creator or the time.
    EXPECT_EQ(QUuid::fromString(QString::fromLatin1(first)).version(), QUuid::Random);
    // Two separate entries must not share a key, or a server that honours idempotency keys could
    // take the second for a repeat of the first.
    EXPECT_NE(first, second);
    EXPECT_TRUE(sent[0].body.isEmpty());

    // No community in the answer reads as the default one.
    w.server.on("POST", kEnter5, FakeReply::envelope({{"community", "x"}}));
    // The answer is a success whose community is a string. Unlike the homepage, this does not fail
    // the call.
    EXPECT_EQ(runTask(w.repository()->enterEntryCommunity(5)), EntryCommunity{});
}

TEST(CreatorRepository, AReadInFlightWhenTheSessionEndsFailsAsEndedAndDeliversNothing)
{
    struct Case
    {
        std::function<void(CreatorWorld &)> endSession;
        const char *label;
    };
    // Three ways for a session to end: the store is emptied, another account takes its place, or
    // only the barrier is raised while the tokens are still there. The read has to end the same
    // way in each.
    const Case cases[] = {
        {[](CreatorWorld &w) { w.session().clear(); }, "sign-out"},
        {[](CreatorWorld &w) { w.signIn(account("7")); }, "another account"},
        {[](CreatorWorld &w) { w.raiseBarrier(); }, "sign-out under way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CreatorWorld w;
        // The reply is held and is not released in this test, so the read can only finish by being
        // aborted.
        w.server.on("GET", kCreators, FakeReply::held());
        // Nobody watches the repository: the end of the session still aborts the
        // transfer instead of waiting for a reply that never comes.
        TaskProbe<CursorPage<CreatorSummary>> read(w.repository()->fetchCreators({}));
        // The request must have reached the server before the session ends; otherwise the test
        // would cover a refusal up front instead of a transfer in flight.
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

        c.endSession(w);
        // The wait is for the end of the task, whatever its outcome; whether it failed is checked
        // separately, so a read that returned a page would be noticed.
        ASSERT_TRUE(waitUntil([&] { return read.done(); }));
        ASSERT_TRUE(read.failed());
        try {
            // Rethrown to look at the type. An exception that is not an ApiException is not caught
            // here and fails the test.
            std::rethrow_exception(read.error());
        } catch (const ApiException &e) {
            EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
            EXPECT_EQ(e.message(), QStringLiteral("登录会话已结束"));
        }
    }
}

TEST(CreatorRepository, AReplyThatArrivesAfterTheSessionEndedIsNotReturned)
{
    // The transport may have the whole reply before the end of the session is
    // noticed; the check after the reply still refuses it.
    CreatorWorld w;
    // Taken while the session is still valid, so the repository belongs to the session that the
    // handler below ends.
    auto repository = w.repository();
    // The session is cleared inside the server's handler, after the request was sent and before
    // its reply goes out. That places the end of the session exactly between the two.
    w.server.on("GET", kCreator5, [&w](const RecordedRequest &) {
        w.session().clear();
        return FakeReply::envelope({{"id", 5}});
    });
    const auto error = failureOf<ApiException>(repository->fetchCreator(5));
    EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
}

TEST(CreatorRepository, ATokenRotationKeepsTheReadsOfTheSameAccount)
{
    // The counterpart to the tests above: the access token changes during the read, but the user
    // id stays 42, so the session counts as the same and the read is not cancelled.
    CreatorWorld w;
    w.server.on("GET", kFollowed, FakeReply::held());
    auto read = w.repository()->fetchFollowedCreators(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    w.session().setSession(QStringLiteral("t-42b"), QStringLiteral("r-42b"),
                           QStringLiteral("entry_home"), QStringLiteral("42"));
    // Released only after the tokens were changed, so the reply reaches a read that was started
    // under the old token and is still delivered.
    w.server.release(FakeReply::envelope(creatorPage({9})));
    EXPECT_EQ(idsOf(runTask(std::move(read))), (QList<qint64>{9}));
}

TEST(CreatorRepository, AWatchedRepositoryIsRebuiltForEachSessionAndReadsInIt)
{
    CreatorWorld w;
    w.server.on("GET", kCreator5, FakeReply::envelope({{"id", 5}}));
    // Counts the notifications of the subscription. The first repository is read afterwards, and
    // each step compares with the count just before it.
    int builds = 0;
    auto watching = w.container.listen(
        creatorRepositoryProvider, [&](const std::shared_ptr<CreatorRepository> &) { ++builds; });
    const auto first = w.repository();
    EXPECT_EQ(runTask(first->fetchCreator(5)).summary.id, 5);

    // A null authorization marks the step without a session, where the new repository has to
    // refuse the read instead of sending it.
    struct Step
    {
        std::function<void(CreatorWorld &)> change;
        const char *authorization;
        const char *label;
    };
    // The steps build on one another in one world: account 7 takes over from 42, is signed out,
    // and then account 8 signs in.
    const Step steps[] = {
        {[](CreatorWorld &w) { w.signIn(account("7")); }, "Bearer t-7", "another account"},
        {[](CreatorWorld &w) { w.session().clear(); }, nullptr, "signed out"},
        {[](CreatorWorld &w) { w.signIn(account("8")); }, "Bearer t-8", "signed in again"},
    };
    auto previous = first;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        const int buildsBefore = builds;
        step.change(w);
        // At least one new build is required, not exactly one, so the number of notifications for
        // a session change is left open.
        EXPECT_GT(builds, buildsBefore);
        const auto current = w.repository();
        EXPECT_NE(current, previous);
        // The old repository stays bound to its ended session. It does not start to read for the
        // new account, even though the test still holds a pointer to it.
        EXPECT_EQ(failureOf<ApiException>(previous->fetchCreator(5)).type(),
                  ApiExceptionType::cancelled);
        if (step.authorization) {
            EXPECT_EQ(runTask(current->fetchCreator(5)).summary.id, 5);
            // The last recorded request is the one just made, since the old repository's attempt
            // did not get as far as the server.
            EXPECT_EQ(w.server.requestsTo("GET", kCreator5).last().header("authorization"),
                      QByteArray(step.authorization));
        } else {
            // Signing out also produces a new repository, but one with no session to read for, so
            // it fails with the same message as an ended one.
            EXPECT_EQ(failureOf<ApiException>(current->fetchCreator(5)).message(),
                      QStringLiteral("登录会话已结束"));
        }
        // The next step then tests the repository that was current until now, so each one is seen
        // both working or refusing in its own session and cancelled after it.
        previous = current;
    }
}

// Reads and writes differ here on purpose of the contract: a read checks its session before it
// asks, while following and entering do not refuse when the session they started from is over.
TEST(CreatorRepository, ReadsOfAnEndedSessionAreRefusedWithoutAskingButWritesStillGo)
{
    CreatorWorld w;
    // Taken before the change of account, so from the next line on it is the repository of an
    // ended session.
    auto before = w.repository();
    w.signIn(account("7"));
    w.server.on("GET", kCreator5, FakeReply::envelope({{"id", 5}}));
    w.server.on("PUT", kFollow5, FakeReply::envelope({{"is_following", true}}));
    w.server.on("POST", kEnter5, FakeReply::envelope({{"community", {{"id", 8}}}}));

    const auto error = failureOf<ApiException>(before->fetchCreator(5));
    EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
    // The reply was ready, so zero requests shows that the check came first and that no data was
    // fetched and then thrown away.
    EXPECT_EQ(w.server.count("GET", kCreator5), 0);

    CreatorSummary creator;
    creator.id = 5;
    // The same repository that has just refused a read still sends the PUT, and the POST after it,
    // and decodes their answers as usual.
    EXPECT_TRUE(runTask(before->setFollowing(creator, true)).isFollowing);
    EXPECT_EQ(runTask(before->enterEntryCommunity(5)).id, 8);

    // The new session's repository reads again.
    EXPECT_EQ(runTask(w.repository()->fetchCreator(5)).summary.id, 5);
    // The first recorded read has the token of account 7, which confirms that the refused read
    // above left no trace at the server.
    EXPECT_EQ(w.server.requestsTo("GET", kCreator5).value(0).header("authorization"),
              QByteArray("Bearer t-7"));

    // A second world that was never signed in: reads are refused there in the same way, without a
    // session having to end first.
    CreatorWorld signedOut(std::nullopt);
    signedOut.server.on("GET", kCreators, FakeReply::envelope(creatorPage({1})));
    const auto refused = failureOf<ApiException>(signedOut.repository()->fetchCreators({}));
    EXPECT_EQ(refused.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(signedOut.server.count("GET", kCreators), 0);
}

} // namespace
