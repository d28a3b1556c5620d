/*
 * Covers the push clean-up at three levels. TimPushCleanup runs over the scripted client, which
 * shows when callers share a run, when a failure is tried again and how a new sign-in makes a
 * clean-up due. NativeTimPushClient runs over the plug-in channel, with and without a plug-in to
 * answer. NativeNotificationCleanup runs over the engine's recorder of notifications. The scripted
 * tests move the clock by hand to look inside a running clean-up; the others simply run each task
 * to its end.
 */
#include "app/services/push/native_tim_push_client.h"
#include "app/services/push/notification_cleanup.h"
#include "app/services/push/tim_push_cleanup.h"
#include "fake_tim_push_plugin.h"
#include "framework/plugins/local_notifications.h"
#include "framework/plugins/platform_exception.h"
#include "push_world.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Ending = ScriptedTimPushClient::Ending;

class TimPushCleanupTest : public PushWorldTest
{
protected:
    std::shared_ptr<TimPushCleanup> cleanup()
    {
        // One subscription is kept for the whole test, so the provider has a listener between
        // calls, and later calls add no more.
        if (!m_held.isActive())
            m_held = container().listen(timPushCleanupProvider, [](const auto &) {});
        return container().read(timPushCleanupProvider);
    }
    // Counts runs as they start: the match is on the whole entry, so "unregister done" is not
    // included.
    int unregistrations() const { return client->count(QStringLiteral("unregister")); }

private:
    ProviderSubscription m_held;
};

TEST_F(TimPushCleanupTest, CallersJoinTheRunningCleanUpAndOneThatSucceededIsNotRepeated)
{
    client->unregisterTakes = 1'000ms;
    TaskProbe<void> first(cleanup()->clean());
    // Called while the first run is waiting on the clock, so it joins that run: both end at
    // 1'000ms with a single call to the client.
    TaskProbe<void> second(cleanup()->clean());
    advance(999ms);
    EXPECT_FALSE(first.done() || second.done());
    advance(1ms);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_FALSE(first.failed() || second.failed());
    EXPECT_EQ(unregistrations(), 1);
    EXPECT_TRUE(cleanup()->isCleaned());
    EXPECT_FALSE(cleanup()->isRunning());

    // The clock is not advanced here, so only a call that needs no waiting can be done already.
    TaskProbe<void> later(cleanup()->clean());
    EXPECT_TRUE(later.done() && !later.failed()) << "completes at once";
    EXPECT_EQ(unregistrations(), 1) << "the client is left alone";
}

TEST_F(TimPushCleanupTest, AFailedCleanUpReachesEveryCallerAndIsTriedAgain)
{
    struct Case
    {
        const char *name;
        Ending ending;
        bool deferred;
    };
    const Case cases[] = {
        {"the client fails", Ending::fail, false},
        {"no IM identity yet", Ending::defer, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one client and journal; clearing it lets each count its unregistrations
        // from zero.
        journal.clear();
        client->unregisterTakes = 1'000ms;
        // A single scripted ending: the shared run takes it, and the retry below finds the queue
        // empty and succeeds.
        client->unregisterEndings = {c.ending};
        TaskProbe<void> first(cleanup()->clean());
        TaskProbe<void> joined(cleanup()->clean());
        advance(1'000ms);
        ASSERT_TRUE(first.failed() && joined.failed());
        bool deferred = false;
        // value() rethrows what the task threw, which tells a deferral from a plain failure.
        try {
            first.value();
        } catch (const TimPushCleanupDeferred &) {
            deferred = true;
        } catch (...) {
        }
        EXPECT_EQ(deferred, c.deferred);
        EXPECT_FALSE(cleanup()->isCleaned());

        TaskProbe<void> again(cleanup()->clean());
        advance(1'000ms);
        EXPECT_TRUE(again.done() && !again.failed());
        // One run shared by the first two callers, plus the retry.
        EXPECT_EQ(unregistrations(), 2);
        EXPECT_TRUE(cleanup()->isCleaned());
        // The next case starts from a new sign-in, not cleaned yet.
        signIn(c.deferred ? "44" : "43");
    }
}

TEST_F(TimPushCleanupTest, EachSignInStartsAGenerationThatIsCleanedOnce)
{
    runTask(cleanup()->clean());
    ASSERT_EQ(unregistrations(), 1);

    // Signing out is no new generation; the sign-in after it is.
    store().clear();
    // The generation cleaned before the sign-out still counts as cleaned, so the client is not
    // called.
    runTask(cleanup()->clean());
    EXPECT_EQ(unregistrations(), 1);
    signIn("43");
    EXPECT_FALSE(cleanup()->isCleaned());
    runTask(cleanup()->clean());
    runTask(cleanup()->clean());
    EXPECT_EQ(unregistrations(), 2);

    // A sign-in while a clean-up runs: that run no longer counts for it.
    client->unregisterTakes = 1'000ms;
    // The run starts for "44" and is still waiting when "45" signs in. It succeeds for its caller
    // but leaves the new generation uncleaned, so another run is needed. The total of 4 is one run
    // each for "42", "43", "44" and "45".
    signIn("44");
    TaskProbe<void> running(cleanup()->clean());
    signIn("45");
    advance(1'000ms);
    ASSERT_TRUE(running.done() && !running.failed());
    EXPECT_FALSE(cleanup()->isCleaned());
    TaskProbe<void> next(cleanup()->clean());
    advance(1'000ms);
    EXPECT_EQ(unregistrations(), 4);
    EXPECT_TRUE(cleanup()->isCleaned());
}

// The desktop's own client over the vendor's plug-in channel.
class NativeTimPushClientTest : public ::testing::Test
{
protected:
    TestEngine engine;
    // Declared after `engine`, whose messenger it is built on.
    NativeTimPushClient client{TencentCloudChatPush(engine.messenger())};
};

TEST_F(NativeTimPushClientTest, WithoutThePlugInNothingIsRegisteredAndNothingIsAsked)
{
    // With no plug-in on the channel these calls must finish without throwing; the two queries
    // below answer with no id and no permission.
    runTask(client.ready());
    runTask(client.unregisterPush());
    EXPECT_EQ(runTask(client.registrationId()), std::nullopt);
    EXPECT_FALSE(runTask(client.requestNotificationPermission()));
}

TEST_F(NativeTimPushClientTest, APlugInThatIsThereAnswersForItself)
{
    FakeTimPushPlugin plugin;
    plugin.install(engine.messenger());
    plugin.registration = QStringLiteral("device-7");
    EXPECT_EQ(runTask(client.registrationId()), QStringLiteral("device-7"));
    EXPECT_TRUE(runTask(client.requestNotificationPermission()));

    struct Case
    {
        const char *name;
        std::optional<PlatformError> error;
        const char *outcome;
    };
    // Only the missing identity becomes a deferral, which carries the plug-in's code along. An
    // "unavailable" error counts as done, since there is no push service to unregister from, and
    // the injected failure passes through as a PlatformException.
    const Case cases[] = {
        {"unregisters", std::nullopt, "done"},
        {"knows no IM identity", FakeTimPushPlugin::noLocalIdentity(6013), "deferred 6013"},
        {"breaks", FakePlugin::injectedFailure(), "failed failure"},
        {"has no push service", PlatformError{"unavailable", "no service", {}}, "done"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error)
            plugin.failNext(QStringLiteral("unregisterPush"), *c.error);
        QString outcome = QStringLiteral("done");
        try {
            runTask(client.unregisterPush());
        } catch (const TimPushCleanupDeferred &e) {
            // The -1 would show up in the outcome if the deferral had lost its code.
            outcome = QStringLiteral("deferred %1").arg(e.code().value_or(-1));
        } catch (const PlatformException &e) {
            outcome = QStringLiteral("failed ") + e.code();
        }
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome));
    }
}

TEST_F(NativeTimPushClientTest, DisposingEndsTheTapStreamOnce)
{
    int ended = 0;
    // The last callback counts how often the stream ends; the second dispose() must not raise it.
    StreamSubscription taps =
        client.notificationTaps().listen([](const nlohmann::json &) {}, {}, [&] { ++ended; });
    client.dispose();
    client.dispose();
    EXPECT_TRUE(client.isDisposed());
    EXPECT_EQ(ended, 1);
}

TEST(NativeNotificationCleanup, ClosesWhatTheAppShowsAndNeedsNoNotificationService)
{
    struct Case
    {
        const char *name;
        std::function<void(NotificationRecorder &)> arrange;
        bool fails;
        qsizetype onScreenAfter;
    };
    // Without a service the clean-up succeeds although the notification stays on screen; a failing
    // service leaves it there too, but the error reaches the caller.
    const Case cases[] = {
        {"a notification service", [](NotificationRecorder &) {}, false, 0},
        {"no notification service", [](NotificationRecorder &n) { n.makeUnavailable(); }, false, 1},
        {"the service breaks",
         [](NotificationRecorder &n) { n.failNext(QStringLiteral("cancelAll")); }, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine engine;
        const LocalNotifications shown(engine.messenger());
        // Shown before the case is arranged, so one notification is on screen before the service
        // is made unavailable or set to fail.
        runTask(shown.show(LocalNotification{
            7, QStringLiteral("Sorvane 新消息"), QStringLiteral("你收到一条新消息"), false, {}}));
        c.arrange(engine.notifications());
        NativeNotificationCleanup cleanup(engine.messenger());
        bool failed = false;
        try {
            runTask(cleanup.clean());
        } catch (const PlatformException &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        // The request goes out once in every case, even when the service cannot carry it out.
        EXPECT_EQ(engine.notifications().callsOf(QStringLiteral("cancelAll")).size(), 1);
        EXPECT_EQ(engine.notifications().onScreen().size(), c.onScreenAfter);
    }
}

} // namespace
