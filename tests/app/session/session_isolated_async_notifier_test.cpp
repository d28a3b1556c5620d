// The session-isolated holders on scripted fetches: which load may publish,
// under which session, and what happens signed out or disposed.
#include "app/core/platform/platform_providers.h"
#include "app/session/session_isolated_async_notifier.h"
#include "app/session/session_store.h"
#include "tests/support/event_drain.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Every fetch waits until the test answers it.
struct FetchScript
{
    // A fetch is known by its position here. Entries are added and not removed, so a number stays
    // valid for the whole test and the size is the count of fetches made by both holder kinds
    // together.
    std::vector<std::shared_ptr<SharedTaskSource<QString>>> calls;

    // Adds an open source and hands back a coroutine suspended on it. The holder therefore stays
    // in its load until answer(), fail() or cancelAll() settles that source, and tests can settle
    // calls in an order other than the one they were made in.
    QCoro::Task<QString> next()
    {
        calls.push_back(std::make_shared<SharedTaskSource<QString>>());
        return awaiting(calls.back()->task());
    }
    // at() throws when the fetch was not made, so a wrong call number ends the test instead of
    // reading past the list.
    void answer(std::size_t call, const QString &value) { calls.at(call)->setValue(value); }
    void fail(std::size_t call, const QString &message)
    {
        calls.at(call)->setError(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    }
    // Walks the calls that were already answered too, so it relies on the source accepting a
    // second result.
    void cancelAll()
    {
        for (const auto &call : calls)
            call->setError(std::make_exception_ptr(std::runtime_error("test over")));
    }

    // Static and taking the task by value: the suspended coroutine keeps the task in its own frame
    // and needs no pointer to the script.
    static QCoro::Task<QString> awaiting(SharedTask<QString> task) { co_return co_await task; }
};

// start() overrides this default with the fixture's script. Without the override the holders would
// fetch from a script the test cannot answer.
inline const Provider<std::shared_ptr<FetchScript>> fetchScriptProvider([](Ref &) {
    return std::make_shared<FetchScript>();
});

// The base holder under test; its provider is not auto-disposed, so it outlives its listeners.
// ScreenHolder is the auto-disposed twin and draws from the same script, so fetch numbers run on
// across the two.
class AccountHolder : public SessionIsolatedAsyncNotifier<QString>
{
protected:
    QCoro::Task<QString> fetchForSession() override { return ref().read(fetchScriptProvider)->next(); }
};

class ScreenHolder : public AutoDisposeSessionIsolatedAsyncNotifier<QString>
{
protected:
    QCoro::Task<QString> fetchForSession() override { return ref().read(fetchScriptProvider)->next(); }
};

inline const AsyncNotifierProvider<AccountHolder> accountHolderProvider;
inline const AsyncNotifierProvider<ScreenHolder> screenHolderProvider(AutoDispose);

class SessionIsolatedAsyncNotifierTest : public ::testing::Test
{
protected:
    // The order matters: open fetches are failed first, then drained so the waiting coroutines
    // finish while the container still exists, and only then do the listener and the container go.
    ~SessionIsolatedAsyncNotifierTest() override
    {
        script->cancelAll();
        drainUntilIdle();
        subscription = {};
        container.reset();
    }

    // Signed in as `userId`, or a fresh start without a session.
    void start(std::optional<QString> userId = QStringLiteral("A"))
    {
        // Left empty for a fresh start, which the store takes as having no session to restore.
        std::optional<AuthTokenSnapshot> tokens;
        if (userId)
            tokens = AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                       QStringLiteral("entry_home"), *userId};
        container.emplace(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            initialAuthTokensProvider.overrideWithValue(tokens),
            fetchScriptProvider.overrideWithValue(script),
        });
    }
    // Listening is what builds the holder and keeps it alive. The callback is empty because tests
    // read the state instead. Only one subscription is held, so a second watch() lets go of the
    // provider watched before.
    template <typename P> void watch(const P &provider)
    {
        subscription = container->listen(provider, [](const AsyncValue<QString> &) {});
        drainUntilIdle();
    }
    // With a user id other than the current one this counts as a new identity, which is what makes
    // the holders load again.
    void signInAs(const QString &userId)
    {
        sessions().setSession(QStringLiteral("a2"), QStringLiteral("r2"),
                              QStringLiteral("entry_home"), userId);
        drainUntilIdle();
    }
    void signOut()
    {
        sessions().clear();
        drainUntilIdle();
    }

    SessionStore &sessions() { return container->read(sessionStoreProvider.notifier()); }
    AsyncValue<QString> account() { return container->read(accountHolderProvider); }
    AsyncValue<QString> screen() { return container->read(screenHolderProvider); }
    std::size_t fetches() const { return script->calls.size(); }

    TestEngine engine;
    // Made before start() so that the container's override and the test share the same object.
    std::shared_ptr<FetchScript> script = std::make_shared<FetchScript>();
    std::optional<ProviderContainer> container;
    ProviderSubscription subscription;
};

TEST_F(SessionIsolatedAsyncNotifierTest, AnAnswerForTheLastAccountIsNeverShownUnderTheNextOne)
{
    start();
    watch(accountHolderProvider);
    ASSERT_EQ(fetches(), 1u);

    // Fetch 0, asked under A, is still open here; B's sign-in starts fetch 1 beside it.
    signInAs(QStringLiteral("B"));
    ASSERT_EQ(fetches(), 2u);
    script->answer(0, QStringLiteral("A 的设置"));
    drainUntilIdle();
    // A's late answer is discarded, so the state is still B's pending load and not a value.
    EXPECT_TRUE(account().isLoading());
    EXPECT_FALSE(account().hasValue());

    script->answer(1, QStringLiteral("B 的设置"));
    drainUntilIdle();
    ASSERT_TRUE(account().hasValue());
    EXPECT_EQ(account().value(), QStringLiteral("B 的设置"));
}

TEST_F(SessionIsolatedAsyncNotifierTest, ASessionChangeDropsTheShownValueBeforeItsOwnArrives)
{
    start();
    watch(accountHolderProvider);
    script->answer(0, QStringLiteral("A 的设置"));
    drainUntilIdle();
    ASSERT_EQ(account().value(), QStringLiteral("A 的设置"));

    signInAs(QStringLiteral("B"));
    EXPECT_TRUE(account().isLoading());
    EXPECT_FALSE(account().hasValue()); // never A's value under B

    // B's load fails: its error shows, A's value does not come back.
    script->fail(1, QStringLiteral("B 读取失败"));
    drainUntilIdle();
    EXPECT_TRUE(account().hasError());
    EXPECT_FALSE(account().hasValue());
}

TEST_F(SessionIsolatedAsyncNotifierTest, OfTwoRefreshesOnlyTheSecondPublishesAndEachCallerGetsItsOwn)
{
    start();
    watch(accountHolderProvider);
    script->answer(0, QStringLiteral("初始"));
    drainUntilIdle();

    auto &holder = container->read(accountHolderProvider.notifier());
    // Call 0 was the build, so the refreshes become calls 1 and 2. Both are open at once, and the
    // later one takes over the right to publish.
    TaskProbe<void> first(holder.refreshForCurrentSession());
    TaskProbe<void> second(holder.refreshForCurrentSession());
    drainUntilIdle();
    ASSERT_EQ(fetches(), 3u);

    // Answered in reverse order, so the winning load is already shown when the older one ends.
    script->answer(2, QStringLiteral("第二次"));
    drainUntilIdle();
    EXPECT_TRUE(second.done());
    EXPECT_FALSE(second.failed());
    EXPECT_EQ(account().value(), QStringLiteral("第二次"));

    // The superseded load fails late: its caller learns it, the holder does not.
    script->fail(1, QStringLiteral("第一次失败"));
    drainUntilIdle();
    ASSERT_TRUE(first.failed());
    EXPECT_FALSE(account().hasError());
    EXPECT_EQ(account().value(), QStringLiteral("第二次"));
}

TEST_F(SessionIsolatedAsyncNotifierTest, SignedOutItStaysLoadingAndAsksNothing)
{
    start();
    watch(accountHolderProvider);
    script->answer(0, QStringLiteral("A 的设置"));
    drainUntilIdle();

    // Unlike the fresh start tested further down, a session existed here and has ended; the base
    // holder then waits instead of fetching.
    signOut();
    EXPECT_TRUE(account().isLoading());
    EXPECT_FALSE(account().hasValue());
    EXPECT_EQ(fetches(), 1u);

    // Neither a refresh nor the sign-out's rebuild of the holder fetches.
    TaskProbe<void> refresh(container->read(accountHolderProvider.notifier()).refreshForCurrentSession());
    container->invalidate(accountHolderProvider);
    drainUntilIdle();
    EXPECT_TRUE(refresh.done());
    EXPECT_FALSE(refresh.failed());
    EXPECT_EQ(fetches(), 1u);
    EXPECT_TRUE(account().isLoading());

    // The next session loads by itself.
    signInAs(QStringLiteral("B"));
    ASSERT_EQ(fetches(), 2u);
    script->answer(1, QStringLiteral("B 的设置"));
    drainUntilIdle();
    EXPECT_EQ(account().value(), QStringLiteral("B 的设置"));
}

TEST_F(SessionIsolatedAsyncNotifierTest, WithoutAnySessionTheBaseStillFetchesAndTheTwinRefreshesNothing)
{
    // The identity is still the default one: no session has begun, so none has ended either. The
    // base holder treats this as a state it may load in.
    start(std::nullopt);
    ASSERT_EQ(container->read(sessionIdentityProvider), SessionIdentity{});

    watch(accountHolderProvider);
    EXPECT_EQ(fetches(), 1u);
    TaskProbe<void> baseRefresh(
        container->read(accountHolderProvider.notifier()).refreshForCurrentSession());
    drainUntilIdle();
    EXPECT_EQ(fetches(), 2u);
    EXPECT_FALSE(baseRefresh.done()); // it waits for its fetch

    watch(screenHolderProvider);
    // Counted after the screen holder's build, so the check covers the refresh alone, whatever the
    // build itself asked for.
    const std::size_t afterBuild = fetches();
    TaskProbe<void> twinRefresh(
        container->read(screenHolderProvider.notifier()).refreshForCurrentSession());
    drainUntilIdle();
    // The twin's refresh ends at once without a fetch, whereas the base's refresh above is still
    // waiting for its own.
    EXPECT_TRUE(twinRefresh.done());
    EXPECT_EQ(fetches(), afterBuild);
}

TEST_F(SessionIsolatedAsyncNotifierTest, AScreenHolderDisposedMidLoadPublishesNothingLater)
{
    start();
    watch(screenHolderProvider);
    ASSERT_EQ(fetches(), 1u);
    // Gives the first holder two open loads, call 0 from its build and call 1 from this refresh,
    // so both ways of publishing are tried after disposal.
    TaskProbe<void> refresh(container->read(screenHolderProvider.notifier()).refreshForCurrentSession());
    drainUntilIdle();
    ASSERT_EQ(fetches(), 2u);

    subscription = {};
    drainUntilIdle(); // the screen closed: the holder goes at the end of the turn

    watch(screenHolderProvider); // the screen opens again: a new holder
    ASSERT_EQ(fetches(), 3u);
    // Both answers belong to the disposed holder. The new one waits for call 2 and must stay
    // loading, although the session and the provider are the same.
    script->answer(0, QStringLiteral("旧的"));
    script->answer(1, QStringLiteral("旧的刷新"));
    drainUntilIdle();
    EXPECT_TRUE(screen().isLoading());
    EXPECT_FALSE(screen().hasValue());

    script->answer(2, QStringLiteral("新的"));
    drainUntilIdle();
    EXPECT_EQ(screen().value(), QStringLiteral("新的"));
}

} // namespace
