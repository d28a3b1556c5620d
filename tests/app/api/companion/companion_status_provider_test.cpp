/*
 * Tests how the companion status is loaded, kept and dropped, first through its provider and then
 * through the repository beneath it. The provider asks the server only for a signed-in user with a
 * complete profile, reads again on a return to the foreground or a change of account, and keeps
 * its value when only the tokens change. The repository ties a read to the session it began in and
 * fails it once that session is over. Request counts at the loopback server show whether a read
 * was made.
 */
#include "companion_world.h"
#include "tests/app/api/client/network_test_support.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Waits for the provider's future, so a read under way is finished first. A failed read throws
// here. It holds no subscription, so tests that need the status to stay alive listen to it
// themselves.
CompanionStatus statusNow(CompanionWorld &w)
{
    return runTask(w.container.read(companionStatusProvider.future()).result());
}

FakeReply statusReply(const json &data)
{
    return FakeReply::envelope(data);
}

} // namespace

TEST(CompanionStatusProvider, IsAllOffWithoutAskingUntilTheProfileIsComplete)
{
    struct Case
    {
        std::optional<AuthTokenSnapshot> session;
        const char *label;
    };
    // Both rows would get an enabled status from the server if it were asked, so an all-off result
    // shows that the reply was not used.
    const Case cases[] = {
        {std::nullopt, "signed out"},
        {companionUser("42", "complete_profile"), "profile pending"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CompanionWorld w(c.session);
        w.server.on("GET", kCompanionStatus, statusReply({{"enabled", true}}));
        EXPECT_EQ(statusNow(w), CompanionStatus{});
        EXPECT_EQ(w.server.count("GET", kCompanionStatus), 0);
    }
}

TEST(CompanionStatusProvider, ReadsTheSignedInUsersStatus)
{
    CompanionWorld w;
    w.server.on(
        "GET", kCompanionStatus,
        statusReply({{"enabled", true}, {"sales_enabled", true}, {"provider_status", "pending"}}));
    // The body has no history_enabled, yet the second switch is expected on, because an enabled
    // service keeps the history viewable.
    EXPECT_EQ(statusNow(w), (CompanionStatus{true, true, true, QStringLiteral("pending")}));
    const auto sent = w.server.requestsTo("GET", kCompanionStatus);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-42"));
}

TEST(CompanionStatusProvider, AFailedReadIsAnError)
{
    struct Case
    {
        FakeReply reply;
        ApiExceptionType type;
    };
    // The first reply is a success whose data is an array instead of an object. The second fails
    // at the HTTP level with status 500. The third has an error code inside the envelope and
    // counts as a business error.
    const Case cases[] = {
        {FakeReply::json({{"code", 0}, {"data", json::array()}}),
         ApiExceptionType::invalidResponse},
        {FakeReply::json({{"code", 50001}, {"message", "x"}}, 500), ApiExceptionType::server},
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("暂不可用")),
         ApiExceptionType::business},
    };
    for (const Case &c : cases) {
        CompanionWorld w;
        w.server.on("GET", kCompanionStatus, c.reply);
        const auto error =
            failureOf<ApiException>(w.container.read(companionStatusProvider.future()).result());
        EXPECT_EQ(error.type(), c.type) << error.toString().toStdString();
    }
}

TEST(CompanionStatusProvider, ReloadsEachTimeTheAppReturnsToTheForeground)
{
    CompanionWorld w;
    // Moved to the foreground before anything listens, so this step is not taken for a return and
    // the first read stays the only one.
    w.lifecycle.moveTo(AppLifecycleState::Resumed);
    // The two replies differ, so the value itself tells whether the second read has arrived.
    w.server.enqueue("GET", kCompanionStatus, statusReply({{"enabled", false}}));
    w.server.on("GET", kCompanionStatus, statusReply({{"enabled", true}}));
    auto watching = w.container.listen(companionStatusProvider, [](const auto &) {});
    EXPECT_FALSE(statusNow(w).enabled);

    w.lifecycle.moveTo(AppLifecycleState::Hidden);
    drainEvents();
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 1) << "leaving reads nothing";

    w.lifecycle.moveTo(AppLifecycleState::Resumed);
    // The loading flag is checked too, because a value from before the reload must not end the
    // wait.
    ASSERT_TRUE(waitUntil([&] {
        const auto &state = w.container.read(companionStatusProvider);
        return state.hasValue() && !state.isLoading() && state.value().enabled;
    }));
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 2);

    // Once nobody watches it, the status is gone and so is its listener.
    watching.close();
    // Lets the pending events run first, so that the provider has been disposed of when its
    // existence is checked.
    drainEvents();
    EXPECT_FALSE(w.container.exists(companionStatusProvider));
    w.lifecycle.moveTo(AppLifecycleState::Inactive);
    w.lifecycle.moveTo(AppLifecycleState::Resumed);
    drainEvents();
    // Still two: the second return to the foreground found no listener left to start a read.
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 2);
}

TEST(CompanionStatusProvider, ATokenRotationKeepsTheStatusAndAnotherAccountReloadsIt)
{
    CompanionWorld w;
    w.server.enqueue("GET", kCompanionStatus, statusReply({{"enabled", true}}));
    w.server.on("GET", kCompanionStatus, statusReply({{"history_enabled", true}}));
    auto watching = w.container.listen(companionStatusProvider, [](const auto &) {});
    EXPECT_TRUE(statusNow(w).enabled);

    // New tokens but the same user id, as after a refresh. The status depends on the account, so
    // it is not read again.
    w.session().setSession(QStringLiteral("t-42b"), QStringLiteral("r-42b"),
                           QStringLiteral("entry_home"), QStringLiteral("42"));
    drainEvents();
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 1);
    EXPECT_TRUE(w.container.read(companionStatusProvider).value().enabled);

    w.signIn(companionUser("7"));
    // The first reply had the service on, the standing one has only the history on. Service off
    // with history on therefore proves that this value came from the second read.
    const CompanionStatus other = statusNow(w);
    EXPECT_FALSE(other.enabled);
    EXPECT_TRUE(other.historyEnabled);
    const auto sent = w.server.requestsTo("GET", kCompanionStatus);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].header("authorization"), QByteArray("Bearer t-7"));
}

TEST(CompanionRepository, AReadThatOutlivesItsSessionFailsAsEnded)
{
    struct Case
    {
        std::function<void(CompanionWorld &)> endSession;
        const char *label;
    };
    const Case cases[] = {
        {[](CompanionWorld &w) { w.session().clear(); }, "sign-out"},
        {[](CompanionWorld &w) { w.signIn(companionUser("7")); }, "another account"},
        {[](CompanionWorld &w) { w.raiseBarrier(true); }, "sign-out under way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CompanionWorld w;
        w.server.on("GET", kCompanionStatus, FakeReply::held());
        // Holds the repository for the whole read, so the read ends because of its session and not
        // because the repository was let go.
        auto holding = w.container.listen(companionRepositoryProvider, [](const auto &) {});
        auto read = w.container.read(companionRepositoryProvider)->status();
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

        c.endSession(w);
        // The reply is a good one and comes after the session has ended. It must not be returned
        // as the new session's status.
        w.server.release(statusReply({{"enabled", true}}));
        const auto error = failureOf<ApiException>(std::move(read));
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
    }
}

// With no session at all the failure comes before the request, so the count stays at zero although
// a reply is ready.
TEST(CompanionRepository, RefusesToReadForAnEndedSessionWithoutAsking)
{
    CompanionWorld w(std::nullopt);
    w.server.on("GET", kCompanionStatus, statusReply({{"enabled", true}}));
    auto holding = w.container.listen(companionRepositoryProvider, [](const auto &) {});
    const auto error =
        failureOf<ApiException>(w.container.read(companionRepositoryProvider)->status());
    EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
    EXPECT_EQ(w.server.count("GET", kCompanionStatus), 0);
}
