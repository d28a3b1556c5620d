/*
 * Drives the chat connection controller through logins, expiries, kick-outs, sign-outs and time in
 * the background, and checks which SDK calls follow and at what moment. A typical test scripts the
 * client or the session source, creates the controller, advances the world's clock, then compares
 * the recorded calls, the state and the recovery log. Failures and delays are queued per client
 * method, so they have to be scripted before the call they are meant for. Creating the controller
 * does not log in by itself: the clock has to be advanced first, even if only by zero. The last
 * two tests leave this pattern to use real windows and the app's own clock.
 */
#include "app/services/im/im_push_binding.h"
#include "app/stores/auth/session_kicked_out_notice.h"
#include "im_test_world.h"
#include "tests/support/event_drain.h"
#include "tests/support/task_probe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The transient kind is what makes the controller retry, and 6200 is the code that reappears in
// the expected recovery log lines.
ImClientException transientFailure()
{
    return ImClientException(QStringLiteral("网络不稳定"), 6200, ImFailureKind::transient);
}

// Times (seconds since the start) at which `method` was called.
QList<qint64> callSeconds(const FakeImChatClient &client, const QString &method)
{
    QList<qint64> out;
    // Integer division drops the milliseconds, so a call at 1999 ms is listed as second 1.
    for (const auto &call : client.calls)
        if (call.method == method)
            out.append(call.at.count() / 1000);
    return out;
}

// Rethrowing is how the type behind an exception_ptr is found; classes derived from E match as
// well. The pointer must not be null, because rethrowing a null one is undefined.
template <typename E> bool isA(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Prefers the chat client's own message and falls back to what(), read as UTF-8. An error that is
// neither kind leaves this function as an exception. As in isA, the pointer must not be null.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class ImConnectionControllerTest : public ::testing::Test
{
protected:
    ImTestWorld world;

    // Starting point for tests about an established connection. A failed assertion here ends only
    // this helper, not the test that called it.
    void connect()
    {
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);
    }
};

TEST_F(ImConnectionControllerTest, ConnectsASignedInAccountOnStart)
{
    world.controller();
    // Creation alone leaves the state idle; the login runs once the clock is advanced, even by
    // zero.
    EXPECT_EQ(world.state(), ImConnectionState::idle);
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("initialize")});
    ASSERT_EQ(world.sessions->requests.size(), 1);
    // The first login may use a cached session. Retries and re-logins ask with force instead.
    EXPECT_EQ(world.sessions->requests[0].first, ImSessionRefresh::allowCached);
    EXPECT_EQ(world.container().read(imPushBindingProvider).sdkAppId, 1400000001);

    // A caller finds it connected without another login.
    TaskProbe<void> ensure(world.controller().ensureConnected());
    world.advance(0ms);
    EXPECT_TRUE(ensure.done() && !ensure.failed());
    EXPECT_EQ(world.client->count(QStringLiteral("initialize")), 1);
}

TEST_F(ImConnectionControllerTest, RetriesAfter1_3_10_30And60SecondsAndNoSixthTime)
{
    // Six of the seven failures go to the first login and its five retries. The seventh is kept
    // for the login after the return to the foreground.
    for (int i = 0; i < 7; ++i)
        world.client->failNext(QStringLiteral("initialize"), transientFailure());
    world.controller();
    world.advance(10min);
    // The waits of 1, 3, 10, 30 and 60 seconds add up to calls at 1, 4, 14, 44 and 104. The rest
    // of the ten minutes brings no further one.
    EXPECT_EQ(callSeconds(*world.client, QStringLiteral("initialize")),
              (QList<qint64>{0, 1, 4, 14, 44, 104}));
    // With the retries used up the state stays reconnecting; it is not a terminal failure.
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    // Every retry asked for a fresh session.
    for (qsizetype i = 1; i < world.sessions->requests.size(); ++i)
        EXPECT_EQ(world.sessions->requests[i].first, ImSessionRefresh::force);
    const QStringList log = world.recoveryLog();
    ASSERT_EQ(log.size(), 6);
    // Attempts count from zero, so the first login is attempt 0 and the fifth retry is attempt 5.
    EXPECT_EQ(log.first(), QStringLiteral("phase=login code=6200 generation=0 attempt=0"));
    EXPECT_EQ(log.last(), QStringLiteral("phase=login code=6200 generation=0 attempt=5"));

    // A return to the foreground starts counting again: its login fails
    // (the seventh scripted failure) and the next retry comes after 1 s.
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    world.advance(1s);
    // 600 is the return to the foreground after ten minutes, and 601 its first retry, which
    // succeeds because the scripted failures are used up.
    EXPECT_EQ(callSeconds(*world.client, QStringLiteral("initialize")),
              (QList<qint64>{0, 1, 4, 14, 44, 104, 600, 601}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, PrefetchesTenMinutesBeforeExpiryAndReloginsASecondAfterWithIt)
{
    connect();
    // The session expires at noon. The clock began at midnight, since 11 h 50 min later it reads
    // 11:50.
    const QDateTime noon = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    ASSERT_EQ(world.sessions->requests.size(), 1);
    // One millisecond short of the prefetch moment there is still only the request of the first
    // login.
    world.advance(std::chrono::minutes(11 * 60 + 50) - 1ms);
    EXPECT_EQ(world.sessions->requests.size(), 1);
    world.advance(1ms);
    ASSERT_EQ(world.sessions->requests.size(), 2);
    EXPECT_EQ(world.sessions->requests[1].first, ImSessionRefresh::force);
    EXPECT_EQ(world.clock->nowUtc(), noon.addSecs(-600));
    // The prefetch only fetches the next session; the running connection is left alone until the
    // old one has expired.
    EXPECT_EQ(world.client->count(QStringLiteral("reauthenticate")), 0);

    // This lands exactly on noon, where nothing happens yet. The re-login comes one second later.
    world.advance(10min);
    EXPECT_EQ(world.client->count(QStringLiteral("reauthenticate")), 0);
    world.advance(1s);
    ASSERT_EQ(world.client->count(QStringLiteral("reauthenticate")), 1);
    EXPECT_EQ(world.clock->nowUtc(), noon.addSecs(1));
    // The re-login used the prefetched session: no third request.
    EXPECT_EQ(world.sessions->requests.size(), 2);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, ASignatureExpiryDuringALoginEndsItInReconnectingAndLogsInAgain)
{
    // Holds the login open for five seconds so that the expiry at two seconds arrives in the
    // middle of it.
    world.client->delayNext(QStringLiteral("initialize"), 5s);
    world.controller();
    world.advance(2s);
    EXPECT_EQ(world.state(), ImConnectionState::connecting);
    // Forgets the earlier states, so that the list shows just what the expiry sets off.
    world.states.clear();
    world.client->emitEvent(ImSessionExpired{});
    // The state changes while the event is being delivered, before the clock moves again.
    EXPECT_EQ(world.states, QList<ImConnectionState>{ImConnectionState::reconnecting});
    // 2 s plus 3 s is the end of the delayed login. Until then no second login may start, as the
    // SDK is still busy with the first.
    world.advance(3s - 1ms);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("initialize")});
    world.advance(1ms);
    // The first login did not count: no "connected" until a forced one followed.
    EXPECT_EQ(world.states.count(ImConnectionState::connected), 1);
    EXPECT_EQ(world.states.last(), ImConnectionState::connected);
    EXPECT_EQ(world.client->methods(),
              (QStringList{QStringLiteral("initialize"), QStringLiteral("reauthenticate")}));
    EXPECT_EQ(world.sessions->requests.last().first, ImSessionRefresh::force);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, ALoginPastTwentySecondsIsAbandonedForAHardReset)
{
    // The login would take 25 seconds, five more than the controller waits for it.
    world.client->delayNext(QStringLiteral("initialize"), 25s);
    world.controller();
    world.advance(20s - 1ms);
    EXPECT_TRUE(world.recoveryLog().isEmpty());
    world.states.clear();
    world.advance(1ms);
    EXPECT_EQ(world.recoveryLog(),
              QStringList{QStringLiteral("phase=login_timeout code=0 generation=0 attempt=0")});
    // The abandoned login's failure is not lost either.
    const QStringList detached = world.engine.logMessages(QStringLiteral("orvat.async"));
    ASSERT_EQ(detached.size(), 1);
    EXPECT_TRUE(detached.first().startsWith(
        QStringLiteral("detached_failed label=im.recovery.connect error=")));
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    // This stops at 24.999 s, one millisecond before the abandoned login ends. The usual one
    // second retry delay has long passed by then.
    world.advance(4999ms);
    // The late login changes nothing; the reset waits for the SDK to be free.
    EXPECT_FALSE(world.states.contains(ImConnectionState::connected));
    world.advance(1ms);
    // After a timeout the controller does not call initialize again but resets the SDK and logs in
    // within one call.
    EXPECT_EQ(world.client->methods(),
              (QStringList{QStringLiteral("initialize"), QStringLiteral("resetAndLogin")}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest,
       AHangingLogoutFailsDisconnectAtTwentySecondsAndIsRepeatedBeforeTheNextLogin)
{
    connect();
    // The logout fails only after 30 seconds, so the 20 second limit of disconnect is reached
    // first.
    world.client->failNext(QStringLiteral("logout"),
                           ImClientException(QStringLiteral("退出聊天服务失败（错误码：6200）"),
                                             6200, ImFailureKind::transient),
                           30s);
    world.client->clearCalls();
    TaskProbe<void> disconnect(world.controller().disconnect());
    // The state drops at once, without waiting for the SDK to finish the logout.
    EXPECT_EQ(world.state(), ImConnectionState::disconnected);
    world.advance(20s - 1ms);
    EXPECT_FALSE(disconnect.done());
    world.advance(1ms);
    ASSERT_TRUE(disconnect.failed());
    // The caller gets the timeout, since the SDK's own 6200 failure is still ten seconds away.
    EXPECT_TRUE(isA<TimeoutException>(disconnect.error()));

    // The next account signs in while the old logout is still hanging.
    world.store().setSession(accessTokenFor(QStringLiteral("43")), QStringLiteral("r43"),
                             QStringLiteral("entry_home"), QStringLiteral("43"));
    // Moves from 20 s to 40 s, past the 30 s mark where the first logout fails. The logout is then
    // repeated, so that account 43 does not log in on top of an identity that never left.
    world.advance(20s);
    EXPECT_EQ(world.client->methods(),
              (QStringList{QStringLiteral("logout"), QStringLiteral("logout"),
                           QStringLiteral("initialize")}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, AfterATerminalFailureEnsureConnectedRaisesItAtOnce)
{
    // A configuration failure is terminal, where a transient one would start the retry schedule.
    world.client->failNext(QStringLiteral("initialize"),
                           ImClientException(QStringLiteral("登录聊天服务失败（错误码：70003）"),
                                             70003, ImFailureKind::configuration));
    world.controller();
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::failed);
    EXPECT_EQ(world.recoveryLog().last(),
              QStringLiteral("phase=terminal code=70003 generation=0 attempt=0"));
    // Remembers the count, to show later that no new session was requested either.
    const auto requests = world.sessions->requests.size();
    world.client->clearCalls();
    // The probe has failed before the clock moves: the stored error is raised directly, without a
    // new login attempt.
    TaskProbe<void> ensure(world.controller().ensureConnected());
    ASSERT_TRUE(ensure.failed());
    EXPECT_EQ(messageOf(ensure.error()), QStringLiteral("登录聊天服务失败（错误码：70003）"));
    // Five minutes outlast the whole retry schedule, whose last call would come at 104 seconds.
    world.advance(5min);
    EXPECT_TRUE(world.client->calls.isEmpty());
    EXPECT_EQ(world.sessions->requests.size(), requests);
}

TEST_F(ImConnectionControllerTest, ASessionServiceRejectionIsTerminalAndOtherRestFailuresRetry)
{
    // Replies are used in order: first a lost connection, which is worth a retry, then a business
    // rejection, which is not.
    world.sessions->script.push_back(
        {0ms,
         std::make_exception_ptr(ApiException(ApiExceptionType::connection,
                                              QStringLiteral("网络连接失败，请检查网络设置"))),
         std::nullopt});
    world.sessions->script.push_back({0ms,
                                      std::make_exception_ptr(ApiException::business(
                                          40302, QStringLiteral("账号不可用"), 403, std::nullopt)),
                                      std::nullopt});
    world.controller();
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    // The first retry comes after one second and meets the rejection.
    world.advance(1s);
    EXPECT_EQ(world.state(), ImConnectionState::failed);
    // A rejection is logged twice, first under its session phase with code 40302, then as
    // terminal, where the code is 0.
    EXPECT_EQ(world.recoveryLog(),
              (QStringList{QStringLiteral("phase=session code=0 generation=0 attempt=0"),
                           QStringLiteral("phase=session code=40302 generation=0 attempt=1"),
                           QStringLiteral("phase=terminal code=0 generation=0 attempt=1")}));
    TaskProbe<void> ensure(world.controller().ensureConnected());
    ASSERT_TRUE(ensure.failed());
    EXPECT_EQ(messageOf(ensure.error()), QStringLiteral("账号不可用"));
    // No session was ever obtained, so the chat client was not called at all.
    EXPECT_TRUE(world.client->calls.isEmpty());
}

TEST_F(ImConnectionControllerTest, NothingConnectsBeforeOnboardingIsDone)
{
    // The account is signed in but still has its profile to complete, which is enough to hold back
    // the login. This must be set before the controller is created.
    world.initial = signedInAs(QStringLiteral("42"), QStringLiteral("complete_profile"));
    world.controller();
    world.advance(1s);
    EXPECT_TRUE(world.client->calls.isEmpty());
    TaskProbe<void> ensure(world.controller().ensureConnected());
    ASSERT_TRUE(ensure.failed());
    EXPECT_EQ(messageOf(ensure.error()), QStringLiteral("登录会话已变更，请重新进入聊天"));

    // Cleared so that the first entry is the reaction to finishing the onboarding.
    world.states.clear();
    world.store().setSession(accessTokenFor(QStringLiteral("42")), QStringLiteral("refresh-42"),
                             QStringLiteral("entry_home"));
    world.advance(0ms);
    ASSERT_FALSE(world.states.isEmpty());
    // The new session first passes through disconnected, even though the user is the same, and
    // connects from there.
    EXPECT_EQ(world.states.first(), ImConnectionState::disconnected);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, ReadWhenConnectedRunsARefusedReadOnceMoreOnAFreshSession)
{
    connect();
    int reads = 0;
    // The controller receives a function instead of a task, because a task runs only once and a
    // repeated read needs a new one.
    std::function<QCoro::Task<int>()> read = [&reads]() -> QCoro::Task<int> {
        // The counter is passed as a parameter because parameters are copied into the coroutine,
        // while captures stay in the lambda object, which is gone once this expression ends.
        return [](int *count) -> QCoro::Task<int> {
            if (++*count == 1)
                throw ImClientException(QStringLiteral("凭据过期"), 6206,
                                        ImFailureKind::credentialExpired);
            co_return 7;
        }(&reads);
    };
    TaskProbe<int> probe(world.controller().readWhenConnected(read));
    world.advance(0ms);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value(), 7);
    // The first read threw and the second returned 7. The forced session and the re-authentication
    // checked below came between them.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(world.sessions->requests.last().first, ImSessionRefresh::force);
    EXPECT_EQ(world.client->count(QStringLiteral("reauthenticate")), 1);

    // Any other failure is passed on as it is, without a second read.
    reads = 5;
    std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
        return []() -> QCoro::Task<int> {
            throw ImClientException(QStringLiteral("加载会话失败（错误码：1）"), 1,
                                    ImFailureKind::transient);
            // Never reached, but it makes the lambda a coroutine, so the error is stored in the
            // task instead of being thrown at the call.
            co_return 0;
        }();
    };
    TaskProbe<int> refused(world.controller().readWhenConnected(failing));
    world.advance(0ms);
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(messageOf(refused.error()), QStringLiteral("加载会话失败（错误码：1）"));
}

TEST_F(ImConnectionControllerTest, TwoUnknownInspectionsInARowResetTheSdk)
{
    connect();
    world.client->loginStatus = ImSdkLoginStatus::unknown;
    world.client->clearCalls();
    // A reported connection failure leads to an inspection of the login status first, not straight
    // to a new login.
    world.client->emitEvent(ImConnectionFailed{6200, ImFailureKind::transient});
    world.advance(0ms);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("getLoginStatus")});
    world.client->loginStatus = ImSdkLoginStatus::unknown;
    // The second inspection follows the one second retry delay. Unknown again, it leads to the
    // reset in the same step.
    world.advance(1s);
    EXPECT_EQ(world.client->methods(),
              (QStringList{QStringLiteral("getLoginStatus"), QStringLiteral("getLoginStatus"),
                           QStringLiteral("resetAndLogin")}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, AKickOutShowsTheNoticeAndLogsInAgain)
{
    connect();
    world.client->clearCalls();
    world.client->emitEvent(ImSessionKickedOut{});
    // The notice carries the generation of the session that was kicked out, and it is there before
    // the clock moves.
    EXPECT_EQ(world.container().read(sessionKickedOutNoticeProvider),
              std::optional<qint64>(world.container().read(sessionStoreProvider).generation));
    world.advance(0ms);
    // The recovery signs in again on the running SDK, without a new initialize or a reset.
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("reauthenticate")});
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, ASecondKickOutWithinTenMinutesStopsUntilTheNextSignIn)
{
    connect();
    const qint64 generation = world.container().read(sessionStoreProvider).generation;
    // Reads the provider anew on each call, so later checks see its current value.
    const auto stopped = [&] { return world.container().read(sessionKickedOutStopProvider); };
    world.client->clearCalls();
    const auto sessionsBefore = world.sessions->requests.size();

    world.client->emitEvent(ImSessionKickedOut{});
    world.advance(0ms);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("reauthenticate")});
    // The first recovery costs one new session request. This count must not grow after the stop.
    EXPECT_EQ(world.sessions->requests.size(), sessionsBefore + 1);
    EXPECT_EQ(stopped(), std::nullopt);

    // One second inside the ten minute window that started with the first kick-out.
    world.advance(9min + 59s);
    world.client->clearCalls();
    world.client->emitEvent(ImSessionKickedOut{});
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::failed);
    EXPECT_EQ(world.container().read(sessionKickedOutNoticeProvider),
              std::optional<qint64>(generation));
    // The stop is tied to the generation of the session, like the notice, which is how a later
    // sign-in can lift it.
    EXPECT_EQ(stopped(), std::optional<qint64>(generation));
    // The 15 characters are exactly the phase and the space after it; the code and the attempt are
    // left open.
    EXPECT_EQ(world.recoveryLog().last().left(15), QStringLiteral("phase=terminal "));

    // Nothing recovers: no retry, no return to the foreground, no send.
    TaskProbe<void> send(world.controller().ensureConnected());
    ASSERT_TRUE(send.failed());
    EXPECT_EQ(messageOf(send.error()), QStringLiteral("您的账号已在其他设备登录，请重新登录"));
    // From here each way back is tried in turn: the foreground, another kick-out, a connected
    // report from the client and plain waiting.
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
    world.client->emitEvent(ImSessionKickedOut{});
    // Even a connected report from the client must not lift the failed state.
    world.client->emitState(ImConnectionState::connected);
    world.advance(30min);
    EXPECT_TRUE(world.client->methods().isEmpty())
        << world.client->methods().join(u' ').toStdString();
    EXPECT_EQ(world.sessions->requests.size(), sessionsBefore + 1);
    EXPECT_EQ(world.state(), ImConnectionState::failed);

    // Signing out keeps the notice; signing in again lifts it and the stop,
    // and connects.
    world.store().clear();
    world.advance(0ms);
    EXPECT_EQ(stopped(), std::optional<qint64>(generation));
    // The same user signs in again, so it is the new session that lifts the stop, not a change of
    // account.
    world.store().setSession(accessTokenFor(QStringLiteral("42")), QStringLiteral("r42b"),
                             QStringLiteral("entry_home"), QStringLiteral("42"));
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_EQ(stopped(), std::nullopt);
    EXPECT_EQ(world.container().read(sessionKickedOutNoticeProvider), std::nullopt);
    // The calls were last cleared before the second kick-out, so this one initialize belongs to
    // the new sign-in.
    EXPECT_EQ(world.client->count(QStringLiteral("initialize")), 1);

    // The new sign-in starts afresh: its first kick-out recovers.
    world.client->clearCalls();
    world.client->emitEvent(ImSessionKickedOut{});
    world.advance(0ms);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("reauthenticate")});
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST_F(ImConnectionControllerTest, KickOutsTenMinutesApartEachRecover)
{
    connect();
    world.client->clearCalls();
    for (int i = 0; i < 3; ++i) {
        world.client->emitEvent(ImSessionKickedOut{});
        // The kick-outs come at 0, 10 and 20 minutes. A gap of exactly ten minutes is already
        // outside the window, while 9 min 59 s in the test above was inside.
        world.advance(10min);
    }
    EXPECT_EQ(world.client->count(QStringLiteral("reauthenticate")), 3);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_EQ(world.container().read(sessionKickedOutStopProvider), std::nullopt);
}

TEST_F(ImConnectionControllerTest, InTheBackgroundNothingRunsAndTheReturnRecoversOnce)
{
    connect();
    auto *lifecycle = world.engine.host().lifecycle();
    lifecycle->moveTo(AppLifecycleState::Hidden);
    EXPECT_FALSE(world.container().read(imNotificationPreferenceForegroundProvider));
    TaskProbe<void> ensure(world.controller().ensureConnected());
    // In the background the request is refused immediately, not held until the app returns.
    ASSERT_TRUE(ensure.failed());
    EXPECT_EQ(messageOf(ensure.error()), QStringLiteral("请回到前台后重试"));

    world.client->clearCalls();
    // The delay keeps the first recovery running while the second is requested, so the second has
    // something to join.
    world.client->delayNext(QStringLiteral("getLoginStatus"), 100ms);
    TaskProbe<void> first(world.controller().recoverOnForeground());
    TaskProbe<void> second(world.controller().recoverOnForeground());
    world.advance(100ms);
    EXPECT_TRUE(first.done() && second.done());
    // Both callers finish on one shared inspection.
    EXPECT_EQ(world.client->count(QStringLiteral("getLoginStatus")), 1);
    // The lifecycle was not moved back in this test, so the recovery call itself marks the app as
    // being in the foreground.
    EXPECT_TRUE(world.container().read(imNotificationPreferenceForegroundProvider));
}

TEST_F(ImConnectionControllerTest, ASignOutBarrierDisconnectsAndTheEndedSessionLogsOutNoMore)
{
    connect();
    world.client->clearCalls();
    // Raising the barrier disconnects during the call, before the session itself is cleared.
    world.container().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    EXPECT_EQ(world.state(), ImConnectionState::disconnected);
    TaskProbe<void> disconnect(world.controller().disconnect());
    world.advance(0ms);
    EXPECT_TRUE(disconnect.done() && !disconnect.failed());
    // The barrier and the explicit disconnect lead to a single logout between them.
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("logout")});
    // The signed-out session cleans the identity again: nothing logged in
    // since, so nothing is logged out twice, and nothing logs in.
    world.store().clear();
    world.container().read(sessionTerminationBarrierProvider.notifier()).setState(false);
    // A minute leaves room for a late retry or a second logout to show up.
    world.advance(1min);
    EXPECT_EQ(world.client->methods(), QStringList{QStringLiteral("logout")});
    EXPECT_EQ(world.state(), ImConnectionState::disconnected);

    // The next account's login is the next thing the SDK does.
    world.store().setSession(accessTokenFor(QStringLiteral("43")), QStringLiteral("r43"),
                             QStringLiteral("entry_home"), QStringLiteral("43"));
    world.advance(0ms);
    EXPECT_EQ(world.client->methods(),
              (QStringList{QStringLiteral("logout"), QStringLiteral("initialize")}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
}

TEST(ImConnectionForeground, AClientShownWithoutTheFocusConnectsAMinimisedOneWaits)
{
    // The window of the app's engine host, shown but never activated. The
    // offscreen platform activates every window it shows but a tool tip,
    // which stands in for a window the desktop showed without the focus (an
    // autostart, a restart behind another window).
    struct Case
    {
        const char *name;
        // Decides whether the controller sees the window appear or first meets it already shown.
        bool madeBeforeTheWindowShows;
        bool minimisedBeforeMade;
        AppLifecycleState lifecycle;
        // Also gives the expected end state: 1 means connected and in the foreground, 0 means idle
        // and in the background.
        int logins;
    };
    const Case cases[] = {
        {"made before the window shows", true, false, AppLifecycleState::Inactive, 1},
        {"made once it shows", false, false, AppLifecycleState::Inactive, 1},
        {"made once it was minimised", false, true, AppLifecycleState::Paused, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lets events left by an earlier test or case finish, so that their focus changes do not
        // reach this window.
        drainUntilIdle();
        ASSERT_FALSE(QGuiApplication::focusWindow())
            << "no window of an earlier test has the focus";
        QWidget window(nullptr, Qt::ToolTip);
        // Locals are destroyed in reverse order, so the world goes before the host whose lifecycle
        // it uses, and the host before its window.
        EngineHost host(&window);
        ImTestWorld world;
        world.lifecycle = host.lifecycle();
        if (c.madeBeforeTheWindowShows)
            world.controller();
        window.show();
        if (c.minimisedBeforeMade)
            window.showMinimized();
        drainUntilIdle();
        // Confirms that the case really was set up: a window that took the focus would connect for
        // another reason.
        ASSERT_FALSE(window.isActiveWindow());
        ASSERT_EQ(host.lifecycle()->state(), c.lifecycle);
        // Creates the controller in the last two cases. In the first it exists already, and the
        // single login shows that asking again adds none.
        world.controller();
        world.advance(0ms);
        EXPECT_EQ(world.client->count(QStringLiteral("initialize")), c.logins);
        EXPECT_EQ(world.state(), c.logins ? ImConnectionState::connected : ImConnectionState::idle);
        EXPECT_EQ(world.container().read(imNotificationPreferenceForegroundProvider), c.logins > 0);
    }
}

TEST(ImConnectionTeardown, APendingRetryKeepsNeitherTheControllerNorTheClockAlive)
{
    // The controller on the app's real clock, which the container alone owns.
    ImTestWorld world;
    // Has to be set before the controller and the clock are first read from the container.
    world.appClock = true;
    world.client->failNext(QStringLiteral("initialize"), transientFailure());
    // Weak pointers watch both objects without keeping them alive, so after the teardown they show
    // whether something else still does.
    const std::weak_ptr<const void> controller = world.controller().weak_from_this();
    const std::weak_ptr<Clock> appClock = world.container().read(clockProvider);
    world.advance(0ms);
    ASSERT_EQ(world.recoveryLog(),
              QStringList{QStringLiteral("phase=login code=6200 generation=0 attempt=0")});
    ASSERT_EQ(world.state(), ImConnectionState::reconnecting) << "a retry waits on the app clock";

    // Torn down while the retry timer is still pending, since a timer holding a strong reference
    // would keep the controller or the clock alive.
    world.tearDown();
    EXPECT_TRUE(controller.expired());
    EXPECT_TRUE(appClock.expired());
    // The clock's cancelled timers go on a later turn of the event loop;
    // releasing them touches nothing of the controller's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainUntilIdle();
}

} // namespace
