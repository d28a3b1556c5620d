/*
 * Checks when NetworkImSessionRepository asks the service for a chat session, when it reuses or
 * shares one, and how it waits, fails and stops. Time is virtual: expiry dates are built from the
 * fixture's clock, and the waits between requests pass only when a test calls advance(). Tests
 * that need the end result use runTask; those that act while a call is under way hold it in a
 * TaskProbe and wait with waitUntil. Counting the POST requests shows whether a session came from
 * the cache, from a shared request or from a new one.
 */
#include "app/api/im/network_im_session_repository.h"
#include "rest_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/im/session");

class NetworkImSessionRepositoryTest : public ImRestTest
{
protected:
    NetworkImSessionRepository repository{client, clock};

    // An answer of the service; `expiresIn` from the virtual now, none without.
    json session(const char *status, std::optional<std::chrono::seconds> expiresIn = 2h,
                 const char *sig = "sig-1", json retryAfter = nullptr) const
    {
        json data{{"sdk_app_id", "1400000001"},
                  {"im_user_id", "u42"},
                  {"user_sig", sig},
                  {"environment", "prod"},
                  {"account_status", status}};
        if (expiresIn) {
            // Set when the answer is built, so advancing the clock afterwards shortens the time
            // the session has left.
            const QDateTime at = clock->nowUtc().addSecs(expiresIn->count());
            data["expires_at"] = at.toString(Qt::ISODate).toStdString();
        }
        if (!retryAfter.is_null())
            data["retry_after_seconds"] = retryAfter;
        return data;
    }

    // Counts over the whole test, so a loop over cases compares with the number taken before each
    // case.
    int requests() const { return server.count("POST", kPath); }

    // Waits for the repository to sleep between two requests; the length of that
    // sleep. The earliest timer within 5 s is the sleep: request watchdogs run 15 s.
    std::chrono::milliseconds awaitProvisioningWait()
    {
        // nextDue() is a point on the monotonic clock, hence the subtraction. With no timer set
        // there is nothing to wait for yet.
        const auto shortTimer = [this] {
            const auto due = clock->nextDue();
            return due && *due - clock->monotonic() <= 5s;
        };
        EXPECT_TRUE(waitUntil(shortTimer));
        // Rounded up, so a wait that is a fraction of a millisecond short still reads as the full
        // length: 999.4 ms gives 1000 ms.
        return std::chrono::ceil<std::chrono::milliseconds>(*clock->nextDue() - clock->monotonic());
    }

    ImSession create(ImSessionRefresh refresh = ImSessionRefresh::allowCached)
    {
        return runTask(repository.createSession(refresh));
    }
};

TEST_F(NetworkImSessionRepositoryTest, ReusesACachedSessionOnlyWithMoreThanFiveMinutesLeft)
{
    struct Case
    {
        std::optional<std::chrono::seconds> expiresIn;
        int requestsForTwoCalls;
    };
    // With 4 minutes left the second call asks again, with 6 minutes it takes the cached session.
    // Without an expiry date the session is not reused at all.
    const Case cases[] = {{4min, 2}, {6min, 1}, {std::nullopt, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expiresIn ? c.expiresIn->count() : -1);
        // The cache belongs to the repository. A shared one would still hold the 6-minute session
        // when the last case starts, and that case would send no request.
        NetworkImSessionRepository fresh{client, clock};
        const int before = requests();
        server.on("POST", kPath, FakeReply::envelope(session("active", c.expiresIn)));
        EXPECT_EQ(runTask(fresh.createSession(ImSessionRefresh::allowCached)).userSig,
                  QStringLiteral("sig-1"));
        EXPECT_EQ(runTask(fresh.createSession(ImSessionRefresh::allowCached)).userSig,
                  QStringLiteral("sig-1"));
        EXPECT_EQ(requests() - before, c.requestsForTwoCalls);
    }
}

TEST_F(NetworkImSessionRepositoryTest, AForcedRefreshAlwaysAsksAgain)
{
    server.enqueue("POST", kPath, FakeReply::envelope(session("active", 2h, "sig-1")));
    server.enqueue("POST", kPath, FakeReply::envelope(session("active", 2h, "sig-2")));
    EXPECT_EQ(create().userSig, QStringLiteral("sig-1"));
    // The cached session has two hours left, so only the force flag can cause this second request.
    EXPECT_EQ(create(ImSessionRefresh::force).userSig, QStringLiteral("sig-2"));
    EXPECT_EQ(create().userSig, QStringLiteral("sig-2")) << "the forced result is cached";
    EXPECT_EQ(requests(), 2);
}

TEST_F(NetworkImSessionRepositoryTest, ProvisioningWaitsAreClampedToOneToFiveSeconds)
{
    struct Case
    {
        json retryAfter;
        std::chrono::milliseconds wait;
    };
    // 0, -4 and a missing value are raised to 1 s, 30 is cut to 5 s, and 3 s lies inside the range
    // and is kept, even when sent as a text.
    const Case cases[] = {{0, 1s}, {nullptr, 1s}, {"3", 3s}, {30, 5s}, {-4, 1s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retryAfter.dump());
        advance(1min); // lets the time-out watchdogs of earlier requests fall due
        NetworkImSessionRepository fresh{client, clock};
        const int before = requests();
        // A provisioning answer has an empty signature. That must lead to a wait and not to the
        // error for incomplete credentials.
        server.enqueue("POST", kPath,
                       FakeReply::envelope(session("provisioning", 2h, "", c.retryAfter)));
        server.enqueue("POST", kPath, FakeReply::envelope(session("active")));
        // A probe and not runTask, because the call has to stay pending while the test moves the
        // clock.
        TaskProbe<ImSession> probe(fresh.createSession(ImSessionRefresh::allowCached));
        EXPECT_EQ(awaitProvisioningWait(), c.wait);
        // Stops 1 ms before the end to show that the next request is not sent early; the last
        // millisecond then lets it go.
        advance(c.wait - 1ms);
        EXPECT_EQ(requests() - before, 1);
        advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
        EXPECT_EQ(probe.value().accountStatus, QStringLiteral("active"));
        EXPECT_EQ(requests() - before, 2);
    }
}

TEST_F(NetworkImSessionRepositoryTest, GivesUpAfterTheFifthProvisioningAnswer)
{
    server.on("POST", kPath, FakeReply::envelope(session("provisioning", 2h, "", 1)));
    TaskProbe<ImSession> probe(repository.createSession(ImSessionRefresh::allowCached));
    // Five requests have four waits between them. The fifth answer ends the call at once, without
    // another sleep.
    for (int wait = 1; wait <= 4; ++wait) {
        EXPECT_EQ(awaitProvisioningWait(), 1s);
        advance(1s);
    }
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    try {
        probe.value();
        FAIL() << "provisioning never ended";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::server);
        EXPECT_EQ(e.statusCode(), 503);
        EXPECT_EQ(e.message(), QStringLiteral("聊天账号仍在初始化，请稍后重试"));
    }
    // Longer than the longest wait of 5 s, so a sixth request would have been sent by now.
    advance(30s);
    EXPECT_EQ(requests(), 5) << "no sixth request";
}

TEST_F(NetworkImSessionRepositoryTest, RefusedAnswersFailWithTheirTexts)
{
    struct Case
    {
        json data;
        QString message;
    };
    // The status is active, but without a signature the session is unusable and must not be
    // returned.
    json incomplete = session("active");
    incomplete["user_sig"] = "";
    // An unknown or empty status gets the text for an account still being set up, but unlike
    // "provisioning" it fails at once instead of waiting.
    const Case cases[] = {
        {session("failed"), QStringLiteral("聊天账号初始化失败，请稍后重试")},
        {session("suspended"), QStringLiteral("聊天账号仍在初始化，请稍后重试")},
        {session(""), QStringLiteral("聊天账号仍在初始化，请稍后重试")},
        {incomplete, QStringLiteral("聊天会话凭据不完整，请稍后重试")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const int before = requests();
        server.enqueue("POST", kPath, FakeReply::envelope(c.data));
        // All cases share one repository; forcing the refresh makes sure each one reaches the
        // service.
        const auto e = failureOf<ApiException>(repository.createSession(ImSessionRefresh::force));
        EXPECT_EQ(e.type(), ApiExceptionType::server);
        EXPECT_EQ(e.statusCode(), 503);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(requests() - before, 1) << "no retry";
    }
}

TEST_F(NetworkImSessionRepositoryTest, RestFailuresPassThroughAndAreNotCached)
{
    // Three answers in order: a refusal by the service, data that is no object, and a valid
    // session. The third call gets its session only if neither failure was kept.
    server.enqueue("POST", kPath, FakeReply::envelope(nullptr, 40302, QStringLiteral("账号受限")));
    server.enqueue("POST", kPath, FakeReply::json({{"code", 0}, {"data", "x"}}));
    server.enqueue("POST", kPath, FakeReply::envelope(session("active")));
    EXPECT_EQ(
        failureOf<ApiException>(repository.createSession(ImSessionRefresh::allowCached)).code(),
        40302);
    EXPECT_EQ(
        failureOf<ApiException>(repository.createSession(ImSessionRefresh::allowCached)).type(),
        ApiExceptionType::invalidResponse);
    EXPECT_EQ(create().accountStatus, QStringLiteral("active"));
    EXPECT_EQ(requests(), 3);
}

TEST_F(NetworkImSessionRepositoryTest, ConcurrentCallersShareOneRequest)
{
    // The held answer keeps the first request open, so that the later callers arrive while it is
    // still running.
    server.enqueue("POST", kPath, FakeReply::held());
    TaskProbe<ImSession> first(repository.createSession(ImSessionRefresh::allowCached));
    TaskProbe<ImSession> second(repository.createSession(ImSessionRefresh::allowCached));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The forced callers may not join the older request, but they share one between themselves:
    // four callers, two requests.
    TaskProbe<ImSession> forcedA(repository.createSession(ImSessionRefresh::force));
    TaskProbe<ImSession> forcedB(repository.createSession(ImSessionRefresh::force));

    // The standing answer serves the forced request, while release() settles the held one with the
    // older signature.
    server.on("POST", kPath, FakeReply::envelope(session("active", 2h, "sig-new")));
    server.release(FakeReply::envelope(session("active", 2h, "sig-old")));
    ASSERT_TRUE(waitUntil(
        [&] { return first.done() && second.done() && forcedA.done() && forcedB.done(); }));

    // The forced refresh overtook the first request: every waiter gets its session.
    for (const auto *probe : {&first, &second, &forcedA, &forcedB})
        EXPECT_EQ(probe->value().userSig, QStringLiteral("sig-new"));
    EXPECT_EQ(requests(), 2);
    // This call allows the cache, so the count below stays at 2.
    EXPECT_EQ(create().userSig, QStringLiteral("sig-new")) << "the outdated answer is not cached";
    EXPECT_EQ(requests(), 2);
}

TEST_F(NetworkImSessionRepositoryTest, AFailureReachesEveryWaiter)
{
    server.enqueue("POST", kPath, FakeReply::held());
    TaskProbe<ImSession> first(repository.createSession(ImSessionRefresh::allowCached));
    TaskProbe<ImSession> second(repository.createSession(ImSessionRefresh::allowCached));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The failure of the shared request ends both calls. The second caller does not start a
    // request of its own, as the count of 1 shows.
    server.release(FakeReply::envelope(session("failed")));
    ASSERT_TRUE(waitUntil([&] { return first.done() && second.done(); }));
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(second.failed());
    EXPECT_EQ(requests(), 1);
}

TEST_F(NetworkImSessionRepositoryTest, ASignOutDuringAWaitCancelsBeforeTheNextRequest)
{
    // The service asks for 5 s, the longest wait, and disposal comes while the repository sleeps.
    server.on("POST", kPath, FakeReply::envelope(session("provisioning", 2h, "", 5)));
    TaskProbe<ImSession> probe(repository.createSession(ImSessionRefresh::allowCached));
    EXPECT_EQ(awaitProvisioningWait(), 5s);

    repository.dispose();
    // The clock has not moved since the disposal, so the call ends because of it and not because
    // the wait ran out.
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    try {
        probe.value();
        FAIL() << "the wait went on";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(e.message(), QStringLiteral("聊天登录会话已变更"));
    }
    // Goes past the end of the 5 s wait to show that the sleep does not wake up and send the
    // second request.
    advance(10s);
    EXPECT_EQ(requests(), 1);

    // Once disposed, the repository refuses even a forced call and sends nothing.
    const auto later = failureOf<ApiException>(repository.createSession(ImSessionRefresh::force));
    EXPECT_EQ(later.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(requests(), 1);
}

TEST_F(NetworkImSessionRepositoryTest, AnAnswerArrivingAfterDisposalIsDropped)
{
    server.enqueue("POST", kPath, FakeReply::held());
    TaskProbe<ImSession> probe(repository.createSession(ImSessionRefresh::allowCached));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Here the request is already with the service. The answer released next is a valid session,
    // so only the disposal can make the call fail.
    repository.dispose();
    server.release(FakeReply::envelope(session("active")));
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    EXPECT_TRUE(probe.failed());
}

} // namespace
