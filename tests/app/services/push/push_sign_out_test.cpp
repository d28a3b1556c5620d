/*
 * Runs a session termination on the virtual clock and checks the order of its steps and the status
 * it reports for each clean-up. The push client, the session listener and the IM disconnect all
 * write to one journal, so its order is the order of the sign-out. The notification clean-up is
 * seen through the engine's count of cancelAll calls instead.
 */
#include "app/services/push/push_account_state.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/account_state_registry.h"
#include "fake_tim_push_plugin.h"
#include "push_world.h"
#include "tests/support/task_probe.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Status = SessionCleanupStatus;

// A free coroutine that takes the pointer as a parameter: its frame keeps its own copy, so it does
// not depend on the lambda that calls it.
QCoro::Task<> disconnectIm(QStringList *journal)
{
    journal->append(QStringLiteral("im"));
    co_return;
}

class PushSignOutTest : public PushWorldTest
{
protected:
    PushSignOutTest()
    {
        // Every container the fixture builds gets this same registry, also after restart().
        auto registry = std::make_shared<AccountStateRegistry>();
        registerPushAccountState(*registry);
        registry->addImDisconnect(100, [this](Ref) { return disconnectIm(&journal); });
        extraOverrides.push_back(accountStateRegistryProvider.overrideWithValue(registry));
    }

    // A sign-out after an account cancellation: the server already ended the
    // session, so nothing goes out over REST.
    TaskProbe<SessionTerminationResult> signOut()
    {
        // Subscribed before terminate() starts, so the end of the session lands in the journal at
        // its place among the other steps.
        m_signedOut = container().listen(sessionStoreProvider, [this](const SessionState &s) {
            if (!s.isAuthenticated())
                journal.append(QStringLiteral("signed out"));
        });
        return TaskProbe<SessionTerminationResult>(
            container()
                .read(sessionTerminationCoordinatorProvider.notifier())
                .terminate(false, true));
    }
    int closings() { return engine.notifications().cancelAllCount(); }
    void restart()
    {
        // The subscription comes from the container, so it is dropped first.
        m_signedOut = ProviderSubscription();
        endContainer();
    }

private:
    ProviderSubscription m_signedOut;
};

TEST_F(PushSignOutTest, TheSignOutAwaitsThePushCleanUpThenTheNotificationsOne)
{
    client->unregisterTakes = 5'000ms;
    engine.notifications().holdReplies();
    const TaskProbe<SessionTerminationResult> run = signOut();

    advance(4'999ms);
    EXPECT_EQ(journal, QStringList{"unregister"});
    EXPECT_EQ(closings(), 0) << "the notifications wait for the push clean-up";
    advance(1ms);
    EXPECT_EQ(journal, (QStringList{"unregister", "unregister done"}));
    EXPECT_EQ(closings(), 1);

    // The push part is over and the cancelAll reply is still held, so ten more seconds change
    // nothing.
    advance(10'000ms);
    EXPECT_FALSE(run.done());
    EXPECT_FALSE(journal.contains(QStringLiteral("signed out")))
        << "the session waits for the notifications";
    engine.notifications().releaseReplies();
    settle();
    ASSERT_TRUE(run.done());
    // The IM disconnect runs only after the session has ended.
    EXPECT_EQ(journal, (QStringList{"unregister", "unregister done", "signed out", "im"}));
    EXPECT_EQ(run.value().pushCleanup, Status::confirmed);
    EXPECT_EQ(run.value().notificationCleanup, Status::confirmed);
}

TEST_F(PushSignOutTest, OnThisDesktopBothCleanUpsAreConfirmedAtOnce)
{
    struct Case
    {
        const char *name;
        bool plugin;
        std::optional<PlatformError> pluginError;
        Status push;
    };
    const Case cases[] = {
        {"no push plug-in, as on this desktop", false, std::nullopt, Status::confirmed},
        {"a plug-in that unregisters", true, std::nullopt, Status::confirmed},
        {"a plug-in that knows no IM identity", true, FakeTimPushPlugin::noLocalIdentity(6013),
         Status::failed},
    };
    nativeClient = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new container signs in again from `initial` and picks up `nativeClient`; the previous
        // case left its session ended.
        restart();
        FakeTimPushPlugin plugin;
        if (c.plugin)
            plugin.install(engine.messenger());
        // The deferral is reported as a failed push clean-up, yet the sign-out still completes and
        // the notifications are still confirmed.
        if (c.pluginError)
            plugin.failNext(QStringLiteral("unregisterPush"), *c.pluginError);
        const TaskProbe<SessionTerminationResult> run = signOut();
        settle();
        ASSERT_TRUE(run.done());
        EXPECT_EQ(run.value().pushCleanup, c.push);
        EXPECT_EQ(run.value().notificationCleanup, Status::confirmed);
        EXPECT_EQ(plugin.callsOf(QStringLiteral("unregisterPush")).size(), c.plugin ? 1 : 0);
        // Ends the container while this case's `plugin` still exists.
        restart();
    }
}

} // namespace
