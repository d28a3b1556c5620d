/*
 * Drives the hall summary repository through its provider against a fake server, so that sign-in,
 * sign-out and the termination barrier reach it as provider changes. The tests build a fresh
 * HallWorld per case, because a repository remembers that its endpoint is missing and a shared one
 * would carry that over. A fetch ends as a list in the service's order, as an empty list when
 * there is nothing to ask or show, or as an ApiException.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/creator/hall_summary_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSummaries = QStringLiteral("/api/v1/creator-hall-summaries");

// Derives tokens and user id from one name: "42" gives t-42 and r-42, so a request's bearer header
// tells which session sent it.
AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

json summaries(std::initializer_list<int> ids)
{
    // Starts from an explicit array, since a default json is null and would stay null for an empty
    // id list.
    json items = json::array();
    for (int id : ids)
        items.push_back({{"creator_id", id},
                         {"recent_login", {{"bucket", "within_15m"}, {"valid_for_seconds", 45}}}});
    return {{"items", items}};
}

// Signed in as user 42 from the start. The constructor hands engine, server and clock to the
// container, so they are declared above it; the subscription is declared below it and is therefore
// destroyed first. builds already holds 0 when the constructor body subscribes.
struct HallWorld
{
    HallWorld()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         std::optional<AuthTokenSnapshot>(account("42")))})
    {
        // Watched, as the view model watches it: a new session rebuilds it at once.
        watching = container.listen(hallSummaryRepositoryProvider,
                                    [this](const std::shared_ptr<HallSummaryRepository> &) {
                                        ++builds;
                                    });
    }

    std::shared_ptr<HallSummaryRepository> repository()
    {
        return container.read(hallSummaryRepositoryProvider);
    }
    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    void signIn(const AuthTokenSnapshot &s)
    {
        session().setSession(s.accessToken, s.refreshToken, s.nextStep, s.userId);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
    ProviderSubscription watching;
    int builds = 0;
};

QList<qint64> idsOf(const QList<HallSummary> &list)
{
    QList<qint64> ids;
    for (const HallSummary &summary : list)
        ids.append(summary.creatorId);
    return ids;
}

TEST(HallSummaryRepository, AsksForTheIdsInOrderAndKeepsTheServicesOrder)
{
    struct Case
    {
        QList<qint64> ids;
        bool activity;
        const char *rawQuery;
    };
    const Case cases[] = {
        {{30, 4, 17}, true, "creator_ids=30,4,17&include_activity=true"},
        {{8}, false, "creator_ids=8&include_activity=false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rawQuery);
        HallWorld w;
        // The reply is the same for both cases, so the second asks for 8 and still gets 17, 30 and
        // 4: the result is neither sorted nor filtered by the requested ids.
        w.server.on("GET", kSummaries, FakeReply::envelope(summaries({17, 30, 4})));
        const QList<HallSummary> got = runTask(w.repository()->fetch(c.ids, c.activity));
        EXPECT_EQ(idsOf(got), (QList<qint64>{17, 30, 4}));
        EXPECT_EQ(got[0].recentLoginLabel, QStringLiteral("15分钟内登录"));
        const auto sent = w.server.requestsTo("GET", kSummaries);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].rawQuery, QString::fromLatin1(c.rawQuery));
        EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-42"));
    }
}

TEST(HallSummaryRepository, TheAnswersShapeDecidesBetweenNothingAndAFailure)
{
    struct Case
    {
        json data;
        std::optional<int> count; // nothing: the read fails as a malformed answer
    };
    // A missing or unusable items member counts as an empty answer, and an object whose creator_id
    // is text still makes a summary, hence 2. A top-level array or an item that is not an object,
    // such as 7, fails the whole read.
    const Case cases[] = {
        {json::object(), 0},
        {{{"items", "x"}}, 0},
        {{{"items", json::array()}}, 0},
        {{{"items", {{{"creator_id", 1}}, {{"creator_id", "x"}}}}}, 2},
        {json::array(), std::nullopt},
        {{{"items", {{{"creator_id", 1}}, 7}}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.dump());
        HallWorld w;
        w.server.on("GET", kSummaries, FakeReply::envelope(c.data));
        if (c.count) {
            EXPECT_EQ(runTask(w.repository()->fetch({1, 2}, false)).size(), *c.count);
        } else {
            const auto error = failureOf<ApiException>(w.repository()->fetch({1, 2}, false));
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        }
    }
}

TEST(HallSummaryRepository, AMissingEndpointSwitchesItOffUntilTheNextSession)
{
    for (const int status : {404, 405}) {
        SCOPED_TRACE(status);
        HallWorld w;
        // The queued reply goes out ahead of the standing one set with on(). A second request
        // would get a summary, so the second empty result and the count of 1 both show that
        // nothing more was sent.
        w.server.enqueue("GET", kSummaries,
                         FakeReply::envelope(nullptr, status * 100, QStringLiteral("无"), status));
        w.server.on("GET", kSummaries, FakeReply::envelope(summaries({1})));
        EXPECT_TRUE(runTask(w.repository()->fetch({1}, false)).isEmpty());
        EXPECT_TRUE(runTask(w.repository()->fetch({1}, false)).isEmpty());
        EXPECT_EQ(w.server.count("GET", kSummaries), 1);

        // Signing in as another user replaces the repository, and with it the switched-off state,
        // so the next fetch reaches the standing reply.
        w.signIn(account("7"));
        EXPECT_EQ(idsOf(runTask(w.repository()->fetch({1}, false))), (QList<qint64>{1}));
        EXPECT_EQ(w.server.count("GET", kSummaries), 2);
    }
}

TEST(HallSummaryRepository, OtherFailuresPassOnAndLeaveItOn)
{
    HallWorld w;
    w.server.enqueue("GET", kSummaries,
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    w.server.enqueue("GET", kSummaries,
                     FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400));
    w.server.on("GET", kSummaries, FakeReply::envelope(summaries({3})));
    // Neither the 500 nor the 400 may switch the repository off, or the third fetch would come
    // back empty instead of reading the standing reply.
    failureOf<ApiException>(w.repository()->fetch({3}, false));
    const auto refused = failureOf<ApiException>(w.repository()->fetch({3}, false));
    EXPECT_EQ(refused.message(), QStringLiteral("参数错误"));
    EXPECT_EQ(idsOf(runTask(w.repository()->fetch({3}, false))), (QList<qint64>{3}));
}

TEST(HallSummaryRepository, AnEndedSessionAsksNothing)
{
    struct Case
    {
        std::function<void(HallWorld &)> end;
        const char *label;
    };
    const Case cases[] = {
        {[](HallWorld &w) { w.session().clear(); }, "signed out"},
        {[](HallWorld &w) {
             // The session is not cleared here; the raised barrier alone has to stop the read.
             w.container.read(sessionTerminationBarrierProvider.notifier()).setState(true);
         },
         "sign-out under way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        HallWorld w;
        w.server.on("GET", kSummaries, FakeReply::envelope(summaries({1})));
        // Held across the end of the session, so that the old instance and the one read afterwards
        // are both asked. The server has an answer ready, so the count of 0 shows that no request
        // left.
        auto kept = w.repository();
        c.end(w);
        EXPECT_TRUE(runTask(kept->fetch({1}, false)).isEmpty());
        EXPECT_TRUE(runTask(w.repository()->fetch({1}, false)).isEmpty());
        EXPECT_EQ(w.server.count("GET", kSummaries), 0);
    }
}

TEST(HallSummaryRepository, ANewSessionCancelsTheReadInFlight)
{
    HallWorld w;
    w.server.on("GET", kSummaries, FakeReply::held());
    TaskProbe<QList<HallSummary>> read(w.repository()->fetch({1}, false));
    // The request has to be at the server before the sign-in, or this would test a read not yet
    // sent.
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    const int before = w.builds;

    w.signIn(account("7"));
    ASSERT_TRUE(waitUntil([&] { return read.done(); }));
    EXPECT_GT(w.builds, before);
    ASSERT_TRUE(read.failed());
    // The probe hands out the failure as an exception pointer, so it is rethrown to read its type:
    // cancelled, not an empty list.
    try {
        std::rethrow_exception(read.error());
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
    }
}

} // namespace
