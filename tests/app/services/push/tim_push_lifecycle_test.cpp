/*
 * Runs the push lifecycle controller against a scripted client on a virtual clock and reads the
 * outcome from the shared journal. Requests go in through retry(), the client notes "ready" when a
 * step starts and "ready done" when it finishes, and advance() moves the time in between. The
 * tests check how requests map to steps, which retry budget a session gets, and what a failure or
 * a disposal does to the loop. To try another session, a test drops the controller and ends the
 * container before it sets the new one.
 */
#include "app/services/push/tim_push_lifecycle.h"
#include "push_world.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Ending = ScriptedTimPushClient::Ending;

class TimPushLifecycleTest : public PushWorldTest
{
protected:
    TimPushLifecycleController &controller()
    {
        // The subscription is kept so that one controller, with its counts, serves the calls of a
        // test. After dropController() it is inactive, and the next call listens again.
        if (!m_held.isActive())
            m_held = container().listen(timPushLifecycleProvider, [](const auto &) {});
        return container().read(timPushLifecycleProvider.notifier());
    }
    void retry(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            controller().retry();
    }
    // The steps so far, each "step" or "step done".
    QStringList steps() const
    {
        // Just the matching part of an entry is replaced, so "ready done" becomes "step done".
        QStringList out;
        for (const QString &entry : journal)
            out.append(QString(entry).replace(QStringLiteral("ready"), QStringLiteral("step")));
        return out;
    }
    void dropController() { m_held = ProviderSubscription(); }

private:
    ProviderSubscription m_held;
};

TEST_F(TimPushLifecycleTest, RequestsDuringAStepFoldIntoOneMoreStep)
{
    struct Case
    {
        const char *name;
        int retriesDuringFirstStep;
        QStringList steps;
    };
    const QStringList one{"step", "step done"};
    const QStringList two{"step", "step done", "step", "step done"};
    const Case cases[] = {
        {"none", 0, one},
        {"one", 1, two},
        {"ten", 10, two},
    };
    // A step lasts 1'000 ms, so the 2'000 ms below are enough for two. A third step would start at
    // their end and show up as an extra "step".
    client->readyTakes = 1'000ms;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        retry();
        EXPECT_EQ(steps(), QStringList{"step"}) << "the first step starts at once";
        retry(c.retriesDuringFirstStep);
        EXPECT_EQ(steps(), QStringList{"step"}) << "never two at once";
        advance(2'000ms);
        EXPECT_EQ(steps(), c.steps);
        EXPECT_FALSE(controller().isReconciling());
        EXPECT_EQ(controller().completedCount(), controller().requestedCount());
    }
    // The controller is kept across the cases, so its count adds up: 1 + 2 + 11 = 14.
    EXPECT_EQ(controller().requestedCount(), 14u);
    EXPECT_EQ(container().read(timPushLifecycleProvider).status,
              TimPushLifecycleStatus::unsupported);
}

TEST_F(TimPushLifecycleTest, ARequestDuringTheFoldedStepAddsAnotherAfterIt)
{
    client->readyTakes = 1'000ms;
    // The first request starts a step at once; the other two share the step that begins at 1'000
    // ms.
    retry(3);
    advance(1'000ms);
    EXPECT_EQ(steps(), (QStringList{"step", "step done", "step"}));
    // The second step has already begun and does not answer this request, so a third one follows.
    // Four requests end up served by three steps.
    retry();
    advance(1'000ms);
    EXPECT_EQ(steps(), (QStringList{"step", "step done", "step", "step done", "step"}));
    advance(1'000ms);
    EXPECT_EQ(client->count(QStringLiteral("ready done")), 3);
    EXPECT_EQ(controller().completedCount(), 4u);
    EXPECT_FALSE(controller().isReconciling());
}

TEST_F(TimPushLifecycleTest, AFailedStepIsLoggedAndTheLoopGoesOn)
{
    // A failing step leaves no "ready done", which is why the count at the end is 1 after two
    // requests.
    client->readyEndings = {Ending::fail};
    retry();
    settle();
    EXPECT_EQ(engine.logMessages(QStringLiteral("push.lifecycle")),
              QStringList{QStringLiteral("reconcile_failed error=std::runtime_error")});
    // A failed step still settles its request; otherwise the controller would go on reporting that
    // it reconciles.
    EXPECT_EQ(controller().completedCount(), 1u);
    EXPECT_FALSE(controller().isReconciling());

    retry();
    EXPECT_EQ(client->count(QStringLiteral("ready done")), 1) << "a later request still runs";
}

TEST_F(TimPushLifecycleTest, RetryRenewsTheBudgetThatFitsTheSession)
{
    struct Case
    {
        const char *name;
        std::optional<AuthTokenSnapshot> session;
        std::optional<QString> keyUserId; // none: the unauthenticated budget
    };
    // The user id is trimmed for the key, so " 42 " gives "42", and a blank one counts as none. A
    // session still at onboarding gets the unauthenticated budget even though its id is usable.
    const Case cases[] = {
        {"signed in", AuthTokenSnapshot{"a", "r", "entry_home", " 42 "}, QStringLiteral("42")},
        {"at onboarding", AuthTokenSnapshot{"a", "r", "complete_profile", "42"}, std::nullopt},
        {"without a user id", AuthTokenSnapshot{"a", "r", "entry_home", "  "}, std::nullopt},
        {"signed out", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dropController();
        endContainer();
        initial = c.session;
        // The session's generation, which the budget records. The budget's own generation is a
        // separate number that grows when a retry renews it.
        const qint64 generation = container().read(sessionStoreProvider).generation;
        retry();
        const auto first = controller().retryBudget();
        const auto firstUnauthenticated = controller().unauthenticatedBudget();
        retry();
        if (c.keyUserId) {
            ASSERT_TRUE(controller().retryBudget());
            EXPECT_EQ(controller().retryBudget()->sessionKey,
                      (TimPushSessionKey{*c.keyUserId, generation}));
            EXPECT_EQ(controller().retryBudget()->attempts, 0);
            EXPECT_GT(controller().retryBudget()->generation, first->generation) << "renewed";
            EXPECT_EQ(controller().unauthenticatedBudget(), std::nullopt);
        } else {
            ASSERT_TRUE(controller().unauthenticatedBudget());
            EXPECT_EQ(controller().unauthenticatedBudget()->authenticationGeneration, generation);
            EXPECT_EQ(controller().unauthenticatedBudget()->attempts, 0);
            EXPECT_GT(controller().unauthenticatedBudget()->generation,
                      firstUnauthenticated->generation);
            EXPECT_EQ(controller().retryBudget(), std::nullopt);
        }
        EXPECT_EQ(controller().completedCount(), 2u) << "each retry reconciles";
    }
}

TEST_F(TimPushLifecycleTest, DisposalEndsTheLoopAfterTheStepUnderWay)
{
    client->readyTakes = 1'000ms;
    // The first request starts a step and the second stays pending. The 5'000 ms below would be
    // ample for its step too, had the controller not been disposed.
    retry(2);
    dropController();
    endContainer();
    advance(5'000ms);
    EXPECT_EQ(steps(), (QStringList{"step", "step done"})) << "no step after disposal";
}

} // namespace
