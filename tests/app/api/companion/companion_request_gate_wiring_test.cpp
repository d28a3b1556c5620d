/*
 * Runs the companion gate as the app wires it, with the provider container, session store and
 * network client working against a loopback server. A booking goes through the client, the gate
 * reads the companion status, and the POST follows only if the session and the switches allow it.
 * The tests set the replies first, then book, and judge by both the error and the requests the
 * server recorded. They also change the account during the status read and let a token expire
 * during the write.
 */
#include "companion_world.h"
#include "tests/app/api/client/network_test_support.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const auto asJson = [](const json &data) { return data; };
// Compared whole, so a business error from another source is not mistaken for the gate's refusal.
const QString kRefused = QStringLiteral("当前服务暂不可用，请刷新后重试");

// The path is relative to the API base; the server records it as kCompanionBookings. The returned
// task has to be run or waited for by the caller.
QCoro::Task<json> book(CompanionWorld &w)
{
    RequestArgs args;
    args.data = json{{"product_id", "p1"}};
    return w.client().post(QStringLiteral("/companion/bookings"), asJson, std::move(args));
}

const json kAllOn = {{"enabled", true}, {"history_enabled", true}, {"sales_enabled", true}};

} // namespace

TEST(CompanionRequestGateWiring, GuardsCompanionWritesBySessionAndStatus)
{
    struct Case
    {
        const char *label;
        std::optional<AuthTokenSnapshot> session;
        FakeReply statusReply;
        bool barrier = false;
        bool sent = false;
        // Left empty, it means the gate's own refusal is expected: type business with the text of
        // kRefused. A value means the request ends with another type, and then the message is not
        // checked.
        std::optional<ApiExceptionType> failure = std::nullopt; // besides the refusal
    };
    // A status without members, as in the service off row, reads as all switches off. The signed
    // out and profile pending rows have every switch on in the reply, so the session alone causes
    // their refusal.
    const Case cases[] = {
        {"signed out", std::nullopt, FakeReply::envelope(kAllOn)},
        {"profile pending", companionUser("42", "complete_profile"), FakeReply::envelope(kAllOn)},
        {"sales closed", companionUser(),
         FakeReply::envelope({{"enabled", true}, {"sales_enabled", false}})},
        {"service off", companionUser(), FakeReply::envelope(json::object())},
        {"allowed", companionUser(), FakeReply::envelope(kAllOn), false, true},
        {"status unreadable", companionUser(), FakeReply::json({{"code", 1}}, 500), false, false,
         ApiExceptionType::server},
        {"signing out", companionUser(), FakeReply::envelope(kAllOn), true, false,
         ApiExceptionType::cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CompanionWorld w(c.session);
        w.server.on("GET", kCompanionStatus, c.statusReply);
        w.server.on("POST", kCompanionBookings, FakeReply::envelope({{"id", "b1"}}));
        // Raised before the booking starts, so the barrier already stands when the status would be
        // read. The booking then ends as cancelled, not with the gate's refusal.
        w.raiseBarrier(c.barrier);

        if (c.sent) {
            EXPECT_EQ(runTask(book(w))["id"], "b1");
        } else {
            const auto error = failureOf<ApiException>(book(w));
            EXPECT_EQ(error.type(), c.failure.value_or(ApiExceptionType::business));
            if (!c.failure) {
                EXPECT_EQ(error.message(), kRefused);
            }
        }
        const auto posts = w.server.requestsTo("POST", kCompanionBookings);
        // Fatal on a mismatch, because posts[0] is used below when a request was expected.
        ASSERT_EQ(posts.size(), c.sent ? 1 : 0);
        if (c.sent) {
            // The token is the one companionUser builds for user 42, so the write went out under
            // the session that was checked.
            EXPECT_EQ(posts[0].header("authorization"), QByteArray("Bearer t-42"));
            EXPECT_EQ(posts[0].jsonBody(), (json{{"product_id", "p1"}}));
        }
    }
}

TEST(CompanionRequestGateWiring, NeverGatesTheStatusReadItself)
{
    // There is no session here, yet the status request still reaches the server. If the gate
    // covered this path, its own status read would have to pass the gate first.
    CompanionWorld w(std::nullopt);
    w.server.on("GET", kCompanionStatus, FakeReply::envelope(json::object()));
    runTask(w.client().get(QStringLiteral("/companion/status"), asJson));
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 1);
}

TEST(CompanionRequestGateWiring, NeverSendsAWriteWhenTheAccountChangesWhileTheStatusIsRead)
{
    struct Case
    {
        bool statusWatched; // as the router does in the app
        ApiExceptionType type;
        QString message;
    };
    // Both rows keep the write from being sent. They differ in the error: with a watcher the gate
    // gets an answer and refuses, without one the read itself fails and its error becomes the
    // booking's.
    const Case cases[] = {
        {true, ApiExceptionType::business, kRefused},
        // Unwatched, the status read of the old account ends with its session.
        {false, ApiExceptionType::cancelled, QStringLiteral("登录会话已结束")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statusWatched ? "watched" : "unwatched");
        CompanionWorld w;
        // The queued reply is used first and the standing one after it. Only the first status read
        // is held, so the booking made for the new account later is answered at once.
        w.server.enqueue("GET", kCompanionStatus, FakeReply::held());
        w.server.on("GET", kCompanionStatus, FakeReply::envelope(kAllOn));
        w.server.on("POST", kCompanionBookings, FakeReply::envelope({{"id", "b1"}}));
        // Declared outside the if so that the subscription lasts until the end of the loop pass.
        ProviderSubscription watching;
        if (c.statusWatched)
            watching = w.container.listen(companionStatusProvider, [](const auto &) {});

        auto pending = book(w);
        // Waits until the status request is at the server, so the change of account surely falls
        // inside the read.
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        w.signIn(companionUser("7"));
        // The late reply has every switch on. The write still must not go, since the answer was
        // asked for under user 42 and the session is now user 7's.
        w.server.release(FakeReply::envelope(kAllOn));

        const auto error = failureOf<ApiException>(std::move(pending));
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(w.server.count("POST", kCompanionBookings), 0);

        EXPECT_EQ(runTask(book(w))["id"], "b1") << "the new account's own request goes out";
        EXPECT_EQ(w.server.requestsTo("POST", kCompanionBookings).first().header("authorization"),
                  QByteArray("Bearer t-7"));
    }
}

TEST(CompanionRequestGateWiring, AWriteRepeatedAfterATokenRefreshIsNotAskedAgain)
{
    CompanionWorld w;
    w.server.on("GET", kCompanionStatus, FakeReply::envelope(kAllOn));
    // The first POST gets a 401 and the next one succeeds. In between, the client fetches new
    // tokens from the refresh route and repeats the write itself.
    w.server.enqueue("POST", kCompanionBookings,
                     FakeReply::json({{"code", 40102}, {"message", "登录已过期"}}, 401));
    w.server.on("POST", kCompanionBookings, FakeReply::envelope({{"id", "b1"}}));
    w.server.on("POST", QStringLiteral("/api/v1/auth/token/refresh"),
                FakeReply::envelope({{"access_token", "t2"}, {"refresh_token", "r2"}}));

    EXPECT_EQ(runTask(book(w))["id"], "b1");
    const auto posts = w.server.requestsTo("POST", kCompanionBookings);
    ASSERT_EQ(posts.size(), 2);
    // The repeated write carries the refreshed token, t2, not the one that was turned away.
    EXPECT_EQ(posts[1].header("authorization"), QByteArray("Bearer t2"));
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 1) << "the gate asked once";
}
