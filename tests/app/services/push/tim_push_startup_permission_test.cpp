/*
 * Checks when the start-up permission request is made and that a successful one leads to a single
 * push reconcile. The fixture replaces the requester, the first frame and the app lifecycle with
 * objects the test controls; start() then listens to the providers, and drawFirstFrame(), signIn()
 * and moveTo() supply the triggers. Requests show up as "asked" in the shared journal, while
 * reconciles are read from the lifecycle controller's request count. Whatever a case replaces has
 * to be in place before start(), because the overrides read the fixture's members when the
 * providers are built.
 */
#include "app/core/platform/first_frame.h"
#include "app/services/permission/app_startup_permission_requester.h"
#include "app/services/push/tim_push_bootstrap.h"
#include "app/services/push/tim_push_lifecycle.h"
#include "app/services/push/tim_push_startup_permission.h"
#include "engine/app_lifecycle.h"
#include "push_world.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The start-up permission request as a script: it notes each request in the
// journal ("asked") and ends as told.
class ScriptedPermissionRequester final : public AppStartupPermissionRequester
{
public:
    enum class Mode { answer, fail, hang };

    ScriptedPermissionRequester(std::shared_ptr<VirtualClock> clock, QStringList *journal)
        : m_clock(std::move(clock))
        , m_journal(journal)
    {}
    Mode mode = Mode::answer;

    QCoro::Task<> request() override { return asked(m_clock, m_journal, mode); }

private:
    // Static, with its arguments by value: a coroutine keeps its parameters in its own frame, so a
    // suspended request does not depend on the requester still being there. The journal is a plain
    // pointer and must outlive it.
    static QCoro::Task<> asked(std::shared_ptr<VirtualClock> clock, QStringList *journal, Mode mode)
    {
        journal->append(QStringLiteral("asked"));
        // A hanging request does end, normally, after 10 s. That lets a test see what happens when
        // the answer comes late.
        if (mode == Mode::hang)
            co_await clock->sleep(10s);
        if (mode == Mode::fail)
            throw std::runtime_error("no permission dialog");
    }

    std::shared_ptr<VirtualClock> m_clock;
    QStringList *m_journal;
};

class TimPushStartupPermissionTest : public PushWorldTest
{
protected:
    TimPushStartupPermissionTest()
    {
        // The lambdas capture the fixture and look up its members when they run, so a test can
        // still swap the lifecycle or the first frame after this constructor.
        extraOverrides = {
            appStartupPermissionRequesterProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<AppStartupPermissionRequester> {
                    return requester;
                }),
            firstFrameProvider.overrideWith([this](Ref &) { return firstFrame.task(); }),
            appLifecycleProvider.overrideWith([this](Ref &) { return lifecycleInUse; }),
        };
        lifecycle.moveTo(AppLifecycleState::Resumed);
    }

    // Starts the permission check as the push bootstrap does.
    void start()
    {
        m_held.push_back(container().listen(timPushLifecycleProvider, [](const auto &) {}));
        m_held.push_back(container().listen(timPushStartupPermissionProvider, [](const auto &) {}));
        settle();
    }
    void drawFirstFrame()
    {
        firstFrame.setDone();
        settle();
    }
    void restart()
    {
        // The subscriptions belong to the container, so they are let go before it ends.
        m_held.clear();
        endContainer();
    }
    int asked() const { return journal.count(QStringLiteral("asked")); }
    // Reconciles the permission let the push lifecycle run.
    quint64 reconciles()
    {
        // Counts requests, not finished steps, and starts from zero with a new container.
        return container().read(timPushLifecycleProvider.notifier()).requestedCount();
    }

    std::shared_ptr<ScriptedPermissionRequester> requester =
        std::make_shared<ScriptedPermissionRequester>(clock, &journal);
    SharedTaskSource<void> firstFrame;
    AppLifecycle lifecycle;
    AppLifecycle *lifecycleInUse = &lifecycle;

private:
    std::vector<ProviderSubscription> m_held;
};

TEST_F(TimPushStartupPermissionTest, AsksOnceAfterTheFirstFrameThenLetsThePushLifecycleReconcile)
{
    start();
    EXPECT_EQ(asked(), 0) << "nothing before the first frame";
    // Completing the frame merely schedules the check; settle() runs the turn in which the
    // question is asked.
    firstFrame.setDone();
    EXPECT_EQ(asked(), 0) << "the check waits for a later turn";
    settle();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(reconciles(), 1u);

    // Every trigger comes again; it has asked.
    signIn("42", "entry_home");
    // A different account does not reopen the question either.
    signIn("43");
    lifecycle.moveTo(AppLifecycleState::Hidden);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    settle();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(reconciles(), 1u) << "retried at most once per life";
}

TEST_F(TimPushStartupPermissionTest, WaitsForASignedInSessionPastOnboardingInFront)
{
    struct Case
    {
        const char *name;
        std::optional<AuthTokenSnapshot> session;
        AppLifecycleState atFirstFrame;
        std::function<void()> then;
    };
    // In each case one condition is missing at the first frame and `then` supplies it: a finished
    // profile, a session, or the foreground.
    const Case cases[] = {
        {"completing the profile", AuthTokenSnapshot{"a", "r", "complete_profile", "42"},
         AppLifecycleState::Resumed, [this] { signIn("42", "entry_home"); }},
        {"signing in", std::nullopt, AppLifecycleState::Resumed, [this] { signIn("42"); }},
        {"coming back to the foreground", AuthTokenSnapshot{"a", "r", "entry_home", "42"},
         AppLifecycleState::Hidden, [this] { lifecycle.moveTo(AppLifecycleState::Resumed); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // asked() counts the whole journal, so what the previous case left there has to go.
        journal.clear();
        // The previous case's source is already done and would let the check run before
        // drawFirstFrame().
        firstFrame = SharedTaskSource<void>();
        initial = c.session;
        lifecycle.moveTo(c.atFirstFrame);
        start();
        drawFirstFrame();
        EXPECT_EQ(asked(), 0);
        EXPECT_EQ(reconciles(), 0u);
        c.then();
        settle();
        EXPECT_EQ(asked(), 1);
        EXPECT_EQ(reconciles(), 1u);
    }
}

TEST_F(TimPushStartupPermissionTest, BeforeTheWindowShowsTheLifecycleIsNotKnownYet)
{
    // This lifecycle has not been moved to any state. An unknown state must not hold the request
    // back, unlike Hidden.
    AppLifecycle detached;
    lifecycleInUse = &detached;
    start();
    drawFirstFrame();
    EXPECT_EQ(asked(), 1);
}

TEST_F(TimPushStartupPermissionTest, AFailedRequestIsLeftThereWithoutAReconcile)
{
    // The mode is passed on when request() is called, so setting it before start() is early
    // enough.
    requester->mode = ScriptedPermissionRequester::Mode::fail;
    start();
    drawFirstFrame();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(reconciles(), 0u);
    signIn("43");
    settle();
    EXPECT_EQ(asked(), 1) << "asked is asked";
}

TEST_F(TimPushStartupPermissionTest, NothingHappensOnceItIsDisposed)
{
    // Disposed between the trigger and the check.
    container().read(timPushStartupPermissionProvider);
    firstFrame.setDone();
    // The check is scheduled but has not run yet; invalidating before settle() has to cancel it.
    container().invalidate(timPushStartupPermissionProvider);
    settle();
    EXPECT_EQ(asked(), 0);

    // Disposed while the request is under way.
    requester->mode = ScriptedPermissionRequester::Mode::hang;
    // The provider is built anew and the first frame is already done, so settling alone brings it
    // to the request. The value is held to ask it about its disposal afterwards.
    const auto running = container().read(timPushStartupPermissionProvider);
    settle();
    ASSERT_EQ(asked(), 1);
    container().invalidate(timPushStartupPermissionProvider);
    EXPECT_TRUE(running->isDisposed());
    // Lets the hanging request return; its success must no longer cause a reconcile.
    advance(10s);
    EXPECT_EQ(reconciles(), 0u);
}

TEST_F(TimPushStartupPermissionTest, TheBootstrapBringsThePushSideUpAndDownWithIt)
{
    // Listening to the bootstrap alone has to start both the permission check and the lifecycle;
    // start() is not used here.
    ProviderSubscription bootstrap =
        container().listen(timPushBootstrapProvider, [](const auto &) {});
    drawFirstFrame();
    EXPECT_EQ(asked(), 1);
    // The order matters as well: the reconcile step begins after the permission request has ended.
    EXPECT_EQ(journal, (QStringList{"asked", "ready", "ready done"})) << "one reconcile step";
    EXPECT_EQ(container().read(timPushLifecycleProvider).status,
              TimPushLifecycleStatus::unsupported);

    // Tapped pushes are heard, and what they carry stays out of the log.
    client->taps.add(nlohmann::json{{"destination", "friend_requests"}});
    // The tap's destination, "friend_requests", must not appear in the message.
    EXPECT_EQ(engine.logMessages(QStringLiteral("push.navigation")),
              QStringList{QStringLiteral("tap_ignored reason=unsupported")});

    // Gone with the root: no more taps are heard.
    bootstrap = ProviderSubscription();
    endContainer();
    client->taps.add(nlohmann::json::object());
    EXPECT_EQ(engine.logMessages(QStringLiteral("push.navigation")).size(), 1);
}

} // namespace
