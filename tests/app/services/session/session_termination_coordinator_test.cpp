/*
 * Runs whole sign-outs through the termination coordinator, with scripted steps that succeed, fail
 * or hang on a virtual clock. The fixture registers cache clearings, clean-ups, holder
 * invalidations and the IM disconnect in the registry, and these, the server logout and the
 * session watch write to one journal, which therefore shows the order across all of them. Tests
 * set the modes, start terminate(), advance the clock and compare the result, the coordinator's
 * state, the barrier and the stored session. Overrides, persistence and the initial session must
 * be set before the container is first used; restart() allows another set.
 */
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/session/session_cleanup_wait.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/account_state_registry.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

using Status = SessionCleanupStatus;

// How a scripted step ends.
enum class Mode { succeed, fail, hang };

// What the steps did, in order, as "step" or "step:detail".
struct Journal
{
    QStringList events;
    std::shared_ptr<VirtualClock> clock;
};

// The arguments are taken by value because the event is often a temporary string, and the
// coroutine may stay suspended long after the caller's expression ends. The event is noted before
// any wait or failure, so a step that hangs or fails still shows in the journal.
QCoro::Task<> act(Journal *journal, QString event, Mode mode)
{
    journal->events.append(event);
    if (mode == Mode::hang)
        co_await journal->clock->sleep(24h);
    if (mode == Mode::fail)
        throw std::runtime_error("step failed");
}

class ScriptedMineRepository final : public MineRepository
{
public:
    // Keeps a bare pointer, so the journal must outlive the repository and any logout still
    // waiting.
    ScriptedMineRepository(Journal *journal)
        : m_journal(journal)
    {}
    Mode mode = Mode::succeed;

    QCoro::Task<MineProfile> fetchDisplayProfile(StoredCopies) override
    {
        // Not a coroutine, so an unexpected call throws straight at the caller.
        throw std::logic_error("the sign-out reads no profile");
    }
    QCoro::Task<> logout() override { return signOut(m_journal, mode); }

private:
    static QCoro::Task<> signOut(Journal *journal, Mode mode)
    {
        // Noted before the outcome, so the journal shows that the server was asked even if it did
        // not answer.
        journal->events.append(QStringLiteral("logout"));
        if (mode == Mode::hang)
            co_await journal->clock->sleep(24h);
        if (mode == Mode::fail)
            throw ApiException(ApiExceptionType::connection,
                               QStringLiteral("网络连接失败，请检查网络设置"));
    }
    Journal *m_journal;
};

int g_holderBuilds = 0; // reset by each test's fixture
// The value is the number of builds so far, so reading 2 after a first read of 1 proves that the
// holder was invalidated in between.
inline const Provider<int> accountHolderProvider([](Ref &) { return ++g_holderBuilds; });

class SessionTerminationTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Journal journal{{}, clock};
    TestEngine engine;
    std::shared_ptr<ScriptedMineRepository> mine =
        std::make_shared<ScriptedMineRepository>(&journal);
    std::shared_ptr<AccountStateRegistry> registry = std::make_shared<AccountStateRegistry>();
    // Each new container gets this session, so a case after restart() begins signed in even though
    // the stored session says signed out.
    std::optional<AuthTokenSnapshot> initial =
        AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("entry_home"),
                          QStringLiteral("42")};
    std::vector<Override> extraOverrides;

    Mode cacheMode = Mode::succeed;
    Mode pushMode = Mode::succeed;
    Mode notificationMode = Mode::succeed;
    Mode imMode = Mode::succeed;
    // The registered steps read these switches when they run, so a test can set them at any time
    // before the step's turn.
    bool failInvalidation = false;
    bool cachesSignOutAgain = false;
    std::optional<TaskProbe<SessionTerminationResult>> nested;
    std::shared_ptr<SessionPersistence> persistence = std::make_shared<SecureSessionPersistence>(
        SecureStore(engine.messenger()), QStringLiteral("prod"),
        QStringLiteral("https://api.example.test/api/v1"), engine.logger());

    // Declared after the members its overrides refer to, so it is destroyed before them; the watch
    // below goes before the container.
    std::unique_ptr<ProviderContainer> m_container;
    ProviderSubscription m_sessionWatch;

    // Ranks as the areas register them (docs/architecture.md): among the
    // caches the friend list 200 and the current user 700; among the
    // holders the mine view model 100, home 700 and discover 800.
    SessionTerminationTest()
    {
        g_holderBuilds = 0;
        // Registered ahead of the friend list although its rank is higher, and the invalidations
        // are mixed up likewise. The expected orders therefore come from the ranks, not from the
        // order of registration.
        registry->addTextCacheClearing(700, [this](Ref ref, QString id) {
            // Caches are cleared twice in a run; the check on `nested` keeps the second pass from
            // asking for another sign-out.
            if (cachesSignOutAgain && !nested)
                nested.emplace(ref.read(sessionTerminationCoordinatorProvider.notifier())
                                   .terminate(true, true));
            return act(&journal, "caches:user:" + id, cacheMode);
        });
        registry->addNumberCacheClearing(200, [this](Ref, qint64 id) {
            return act(&journal, "caches:friends:" + QString::number(id), Mode::succeed);
        });
        registry->addPushCleanup(100, [this](Ref ref) {
            // The barrier is recorded in the event name, so a test that finds plain "push" knows
            // that it was up at that moment.
            const bool barrier = ref.read(sessionTerminationBarrierProvider);
            return act(&journal, barrier ? "push" : "push:barrier down", pushMode);
        });
        registry->addNotificationCleanup(100, [this](Ref) {
            return act(&journal, QStringLiteral("notifications"), notificationMode);
        });
        registry->addImDisconnect(
            100, [this](Ref) { return act(&journal, QStringLiteral("im"), imMode); });
        registry->addInvalidation(700, [this](const Ref &) {
            if (failInvalidation)
                throw std::logic_error("holder broke");
            journal.events.append(QStringLiteral("invalidate:home"));
        });
        registry->addInvalidation(800, accountHolderProvider);
        registry->addInvalidation(
            100, [this](const Ref &) { journal.events.append(QStringLiteral("invalidate:mine")); });
    }

    ProviderContainer &container()
    {
        // Built on first use, which lets a test change the fixture's members beforehand; later
        // changes to the overrides have no effect until restart().
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                clockProvider.overrideWithValue(clock),
                sessionPersistenceProvider.overrideWithValue(persistence),
                initialAuthTokensProvider.overrideWithValue(initial),
                mineRepositoryProvider.overrideWithValue(mine),
                accountStateRegistryProvider.overrideWithValue(registry),
            };
            for (auto &o : extraOverrides)
                overrides.push_back(o);
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
            // Writes the moment the session ends into the same journal as the steps, so it can be
            // placed among them.
            m_sessionWatch =
                m_container->listen(sessionStoreProvider, [this](const SessionState &s) {
                    if (!s.isAuthenticated())
                        journal.events.append(QStringLiteral("signed out"));
                });
        }
        return *m_container;
    }
    SessionTerminationCoordinator &coordinator()
    {
        return container().read(sessionTerminationCoordinatorProvider.notifier());
    }
    SessionTerminationState coordinatorState()
    {
        return container().read(sessionTerminationCoordinatorProvider);
    }
    SessionState session() { return container().read(sessionStoreProvider); }
    bool barrier() { return container().read(sessionTerminationBarrierProvider); }
    bool storedSignedOut()
    {
        // The whole text is compared, so leftover tokens beside the signed-out mark would fail the
        // check.
        return engine.secureStore().value(QStringLiteral("orvat_session_v1")) ==
               QStringLiteral(R"({"version":1,"signed_out":true})");
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // A step told to hang was abandoned at its bound but still waits on the
    // clock: let it end, so no suspended step outlives the test.
    void TearDown() override { advance(24h); }
    // The next case starts over with a new container and an empty journal.
    void restart()
    {
        // The secure store, the registry and the modes are kept; a case has to set whatever an
        // earlier one changed.
        m_container.reset();
        journal.events.clear();
    }
    // Lets `run` take `takes`, checking it is still going a millisecond before.
    void letRunTake(const TaskProbe<SessionTerminationResult> &run, std::chrono::milliseconds takes)
    {
        // For 10'000 ms this advances 9'999, checks, then advances 1. For 0 there is no earlier
        // moment to check, and advancing by nothing just runs the work that is due.
        if (takes > 0ms) {
            advance(takes - 1ms);
            EXPECT_FALSE(run.done());
        }
        advance(takes > 0ms ? 1ms : 0ms);
    }
    // Runs a sign-out that needs no time to pass.
    SessionTerminationResult terminate(bool clearImmediately = false,
                                       bool serverAlreadyConfirmed = false)
    {
        TaskProbe<SessionTerminationResult> run(
            coordinator().terminate(clearImmediately, serverAlreadyConfirmed));
        // Moves no time but lets pending work run, which a sign-out needs even when no step hangs.
        advance(0ms);
        EXPECT_TRUE(run.done());
        return run.value();
    }
};

SessionTerminationResult completeResult()
{
    // All four flags set and both clean-ups confirmed, the outcome of a sign-out in which nothing
    // went wrong.
    return {true, true, true, true, Status::confirmed, Status::confirmed};
}

TEST_F(SessionTerminationTest, RunsEveryStepInItsOrderAndEndsSignedOut)
{
    // Builds the holder once, so that there is something to invalidate.
    container().read(accountHolderProvider);
    const SessionTerminationResult result = terminate();

    // The caches are cleared at the start and again at the very end. The second pass still uses id
    // 42 although the session is gone by then, so the id has to be kept from before the clearing.
    EXPECT_EQ(journal.events,
              (QStringList{"caches:friends:42", "caches:user:42", "logout", "push", "notifications",
                           "signed out", "invalidate:mine", "invalidate:home", "im",
                           "caches:friends:42", "caches:user:42"}));
    EXPECT_EQ(result, completeResult());
    EXPECT_EQ(result.noticeMessage(), std::nullopt);
    EXPECT_EQ(coordinatorState(), (SessionTerminationState{false, result}));
    EXPECT_FALSE(barrier());
    EXPECT_FALSE(session().isAuthenticated());
    EXPECT_TRUE(storedSignedOut());
    EXPECT_EQ(container().read(accountHolderProvider), 2) << "rebuilt for the next session";
}

TEST_F(SessionTerminationTest, TheBarrierStaysUpUntilTheRunEnds)
{
    // The IM disconnect comes after the session is cleared. While it hangs nobody is signed in, so
    // it is the barrier that refuses the new session below.
    imMode = Mode::hang;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate());
    EXPECT_TRUE(barrier()) << "raised before the first await";
    EXPECT_TRUE(coordinatorState().inProgress);
    // The disconnect is given up at 30'000 ms; this is one millisecond before.
    advance(29'999ms);
    EXPECT_TRUE(barrier());
    EXPECT_FALSE(run.done());
    EXPECT_FALSE(runTask(container()
                             .read(sessionStoreProvider.notifier())
                             .acceptSession(AuthTokenSnapshot{"a2", "r2", "entry_home", "7"})))
        << "no new session while signing out";
    advance(1ms);
    ASSERT_TRUE(run.done());
    EXPECT_FALSE(barrier());
    // Plain "push" means that the barrier was up during the clean-up as well.
    EXPECT_TRUE(journal.events.contains(QStringLiteral("push")));
    EXPECT_TRUE(runTask(container()
                            .read(sessionStoreProvider.notifier())
                            .acceptSession(AuthTokenSnapshot{"a2", "r2", "entry_home", "7"})));
}

TEST_F(SessionTerminationTest, OfflineSignOutTellsTheUserTheServerDidNotConfirm)
{
    struct Case
    {
        const char *name;
        Mode server;
        std::chrono::milliseconds takes;
    };
    // An unanswered request is given up after 10'000 ms and then counts like a failed one: the
    // local part is complete, but the user is told that the server did not confirm.
    const Case cases[] = {
        {"request fails", Mode::fail, 0ms},
        {"request never answers", Mode::hang, 10'000ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        mine->mode = c.server;
        TaskProbe<SessionTerminationResult> run(coordinator().terminate());
        letRunTake(run, c.takes);
        ASSERT_TRUE(run.done());
        EXPECT_FALSE(run.value().serverConfirmed);
        EXPECT_TRUE(run.value().isLocallyComplete());
        EXPECT_EQ(
            run.value().noticeMessage(),
            QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备"));
    }
}

TEST_F(SessionTerminationTest, AnAlreadyEndedSessionIsNotSentToTheServer)
{
    // The second argument says that the server has already ended the session. The logout is left
    // out, yet the result counts as confirmed by the server.
    const SessionTerminationResult result = terminate(false, true);
    EXPECT_FALSE(journal.events.contains(QStringLiteral("logout")));
    EXPECT_EQ(result, completeResult());
    EXPECT_EQ(result.noticeMessage(), std::nullopt);
}

TEST_F(SessionTerminationTest, CleanUpStepsReportHowTheyEnded)
{
    struct Case
    {
        const char *name;
        Mode mode;
        Status status;
        std::chrono::milliseconds takes;
    };
    // A step that throws is known to have failed. One that is given up after 30'000 ms may still
    // finish, so its outcome is unknown.
    const Case cases[] = {
        {"completes", Mode::succeed, Status::confirmed, 0ms},
        {"fails", Mode::fail, Status::failed, 0ms},
        {"never ends", Mode::hang, Status::unknown, 30'000ms},
    };
    for (const bool push : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(push ? "push " : "notifications ") + c.name);
            restart();
            // The other clean-up is set back to succeed, since the modes survive restart() and
            // would otherwise carry over from the push cases.
            pushMode = push ? c.mode : Mode::succeed;
            notificationMode = push ? Mode::succeed : c.mode;
            TaskProbe<SessionTerminationResult> run(coordinator().terminate());
            letRunTake(run, c.takes);
            ASSERT_TRUE(run.done());
            EXPECT_EQ(push ? run.value().pushCleanup : run.value().notificationCleanup, c.status);
            EXPECT_TRUE(run.value().sessionCleared) << "the run goes on";
            // The last event of the second cache pass shows that the run went through to its end.
            EXPECT_TRUE(journal.events.endsWith(QStringLiteral("caches:user:42")));
            // Either kind of trouble gives the general notice, not the one about the server,
            // because the logout itself succeeded.
            EXPECT_EQ(run.value().noticeMessage(),
                      c.status == Status::confirmed ? std::nullopt
                                                    : std::optional(QStringLiteral("账号已退出")));
        }
    }
}

TEST_F(SessionTerminationTest, TheCleanUpWaitCanBeOverridden)
{
    // Added before coordinator() builds the container, which is when the overrides are taken.
    extraOverrides.push_back(sessionCleanupWaitProvider.overrideWithValue(5'000ms));
    pushMode = Mode::hang;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate());
    // Enough with the shorter wait; with the default of 30'000 ms the run would still be going.
    advance(5'000ms);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(run.value().pushCleanup, Status::unknown);
}

TEST_F(SessionTerminationTest, CachesReportFalseWhenEitherRunFailsOrHangs)
{
    struct Case
    {
        const char *name;
        Mode mode;
        std::chrono::milliseconds takes;
    };
    // The mode applies to the user cache in both passes, so 60'000 ms gives each of the two time
    // to be given up. The friend list still succeeds, which shows that one bad clearing is enough
    // for a false flag.
    const Case cases[] = {
        {"a clearing fails", Mode::fail, 0ms},
        {"a clearing never ends", Mode::hang, 60'000ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        cacheMode = c.mode;
        TaskProbe<SessionTerminationResult> run(coordinator().terminate());
        advance(c.takes);
        ASSERT_TRUE(run.done());
        EXPECT_FALSE(run.value().cachesCleared);
        EXPECT_TRUE(run.value().sessionCleared);
        EXPECT_EQ(run.value().noticeMessage(), QStringLiteral("账号已退出"));
    }
}

TEST_F(SessionTerminationTest, TheAccountIdComesFromTheTokenWhenTheUserIdIsNoNumber)
{
    struct Case
    {
        const char *name;
        QString userId;
        QString accessToken;
        QStringList cacheEvents;
    };
    // {"sub":77}
    const QString withSubject = QStringLiteral("h.eyJzdWIiOjc3fQ.s");
    // "abc" is no number, so the token's subject 77 is used, and both passes clear with it.
    // Without an id no clearing is called at all, and the caches must then be reported as not
    // cleared.
    const Case cases[] = {
        {"subject of the token",
         "abc",
         withSubject,
         {"caches:friends:77", "caches:user:77", "caches:friends:77", "caches:user:77"}},
        {"no usable id", "", "opaque-token", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        initial = AuthTokenSnapshot{c.accessToken, QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), c.userId};
        // The server counts as already confirmed, so the missing account id is what causes the
        // notice below.
        const SessionTerminationResult result = terminate(false, true);
        QStringList cacheEvents;
        for (const QString &e : journal.events)
            if (e.startsWith(QStringLiteral("caches:")))
                cacheEvents.append(e);
        EXPECT_EQ(cacheEvents, c.cacheEvents);
        EXPECT_EQ(result.cachesCleared, !c.cacheEvents.isEmpty());
        if (c.cacheEvents.isEmpty()) {
            EXPECT_EQ(result.noticeMessage(), QStringLiteral("账号已退出"));
        }
    }
}

TEST_F(SessionTerminationTest, TwoCallsShareOneRun)
{
    mine->mode = Mode::hang;
    // Both calls are made before either task is awaited, so the second finds a run under way. Had
    // its clearImmediately been honoured, the session would be gone at the check below.
    auto first = coordinator().terminate(false, false);
    auto second = coordinator().terminate(true, true);
    EXPECT_TRUE(session().isAuthenticated()) << "the second call's arguments are ignored";
    TaskProbe<SessionTerminationResult> firstRun(std::move(first));
    TaskProbe<SessionTerminationResult> secondRun(std::move(second));
    advance(10'000ms);
    ASSERT_TRUE(firstRun.done());
    ASSERT_TRUE(secondRun.done());
    // Both callers get the shared run's outcome, including the missing server confirmation, though
    // the second call claimed to have it.
    EXPECT_EQ(firstRun.value(), secondRun.value());
    EXPECT_FALSE(firstRun.value().serverConfirmed);
    EXPECT_EQ(journal.events.count(QStringLiteral("logout")), 1);
    EXPECT_EQ(journal.events.count(QStringLiteral("im")), 1);
}

TEST_F(SessionTerminationTest, ASignOutAskedForByItsOwnStepJoinsIt)
{
    // Nothing here waits, so the step runs while terminate() is still starting.
    persistence = std::make_shared<MemorySessionPersistence>();
    cachesSignOutAgain = true;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate());
    advance(0ms);
    ASSERT_TRUE(run.done());
    // The inner sign-out must have been asked for and must have ended too. A step that started a
    // run of its own, or waited for the outer one to end first, would not get here with a single
    // logout.
    ASSERT_TRUE(nested && nested->done());
    EXPECT_EQ(nested->value(), run.value());
    EXPECT_EQ(journal.events.count(QStringLiteral("logout")), 1);
}

TEST_F(SessionTerminationTest, ClearingImmediatelySignsOutBeforeTheServerIsAsked)
{
    mine->mode = Mode::hang;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate(true, false));
    // Checked before any time passes: the session in memory is cleared while terminate() is
    // starting, not after the server's 10'000 ms.
    EXPECT_FALSE(session().isAuthenticated());
    EXPECT_EQ(session().generation, 2);
    advance(10'000ms);
    ASSERT_TRUE(run.done());
    EXPECT_LT(journal.events.indexOf(QStringLiteral("signed out")),
              journal.events.indexOf(QStringLiteral("logout")));
    // The account id has to be taken before the early clearing; afterwards there would be none to
    // clear caches for.
    EXPECT_TRUE(run.value().cachesCleared) << "the caches are those of the ending session";
}

TEST_F(SessionTerminationTest, ALaterRunStartsAfresh)
{
    terminate();
    journal.events.clear();
    // The first run's result is not reused: the server is asked again, but with no session there
    // is no account id, so no cache is cleared.
    const SessionTerminationResult second = terminate();
    EXPECT_TRUE(journal.events.contains(QStringLiteral("logout")));
    EXPECT_FALSE(second.cachesCleared) << "nobody was signed in any more";
}

TEST_F(SessionTerminationTest, ConsumingTheResultLeavesARunningSignOutAlone)
{
    mine->mode = Mode::hang;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate());
    // There is no result to consume yet, and inProgress must stay set; resetting the whole state
    // here would hide the running sign-out.
    coordinator().consumeLastResult();
    EXPECT_EQ(coordinatorState(), (SessionTerminationState{true, std::nullopt}));
    advance(10'000ms);
    ASSERT_TRUE(run.done());
    EXPECT_TRUE(coordinatorState().lastResult);
    // Now the run has ended, and consuming its result brings the state back to its default.
    coordinator().consumeLastResult();
    EXPECT_EQ(coordinatorState(), SessionTerminationState{});
}

TEST_F(SessionTerminationTest, AFailedStoredClearingIsLoggedAndTheRunGoesOn)
{
    // Just the next write fails. The run clears the stored session more than once, so a later
    // write makes up for it and the result is still complete.
    engine.secureStore().failNextWrite();
    const SessionTerminationResult result = terminate();
    EXPECT_EQ(result, completeResult()) << "the later clearing succeeded";
    EXPECT_TRUE(storedSignedOut());
    EXPECT_EQ(engine.logMessages(QStringLiteral("auth.recovery")),
              QStringList{QStringLiteral("termination_store_clear_unconfirmed outcome=failed")});
}

TEST_F(SessionTerminationTest, AnUnexpectedFailureResetsTheStateAndLowersTheBarrier)
{
    // Invalidations are not guarded as the clean-up steps are: the exception ends the run and
    // reaches the caller. The coordinator still has to reset its state and lower the barrier, or
    // no session could be accepted again.
    failInvalidation = true;
    TaskProbe<SessionTerminationResult> run(coordinator().terminate());
    advance(0ms);
    ASSERT_TRUE(run.failed());
    EXPECT_EQ(coordinatorState(), SessionTerminationState{});
    EXPECT_FALSE(barrier());
    // The disconnect follows the invalidations, so it is not reached.
    EXPECT_FALSE(journal.events.contains(QStringLiteral("im")));
}

} // namespace
