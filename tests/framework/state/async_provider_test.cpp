/*
 * Tests providers whose value comes from a coroutine, with a virtual clock so that a load ends
 * when the test advances time and not before. The loaders get the clock and the user id through
 * watch, so setting another id makes a running or finished load out of date. A test listens to a
 * provider to have it reload at once, or just reads it to see loading on demand. States are
 * compared as short strings, and a global counter tells how many loads were started.
 */
#include "framework/async/virtual_clock.h"
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

// Counts loads of loadName as they start, before the sleep, so one that is later dropped or fails
// is counted too.
int loads = 0;

// Throws unless a container overrides it, so a test without a clock fails with a clear error
// rather than a null pointer.
inline const Provider<VirtualClock *> clockProvider([](Ref &) -> VirtualClock * {
    throw std::logic_error("no clock in this container");
});
inline const StateProvider<int> userIdProvider(1);

// User 2 is slow, negative ids fail.
QCoro::Task<QString> loadName(Ref ref)
{
    VirtualClock *clock = ref.watch(clockProvider);
    // Copied before the sleep, so a load finishes with the id it began with even if the provider's
    // id has changed meanwhile.
    const int id = ref.watch(userIdProvider);
    ++loads;
    co_await clock->sleep(id == 2 ? 300ms : 100ms);
    // Checked after the sleep, so a failing load also passes through the loading state before it
    // ends in an error.
    if (id < 0)
        throw std::runtime_error("no such user");
    co_return QStringLiteral("user %1").arg(id);
}
inline const FutureProvider nameProvider(loadName);
inline const FutureProvider<QString> autoNameProvider(loadName, AutoDispose);

QCoro::Task<QString> loadGreeting(Ref ref)
{
    // Watching the future does two things: the value can be awaited, and a new load of the name
    // makes this greeting load again.
    const QString name = co_await ref.watch(nameProvider.future());
    co_return QStringLiteral("hi ") + name;
}
inline const FutureProvider<QString> greetingProvider(loadGreeting);

// Watches only after its first co_await.
QCoro::Task<QString> loadThenWatch(Ref ref)
{
    VirtualClock *clock = ref.watch(clockProvider);
    co_await clock->sleep(100ms);
    // The build may have been replaced or disposed during the sleep, and its ref must not be used
    // after that.
    if (!ref.mounted())
        co_return QString();
    co_return QStringLiteral("id %1").arg(ref.watch(userIdProvider));
}
inline const FutureProvider<QString> lateWatchProvider(loadThenWatch);

QCoro::Task<int> loadNow(Ref)
{
    // Nothing is awaited here, so the task is already finished when the provider receives it.
    co_return 5;
}
inline const FutureProvider<int> immediateProvider(loadNow);

QCoro::Task<QString> refreshAndRead(ProviderContainer &c)
{
    // The container is held by reference across the await, so it must outlive the returned task.
    co_return co_await c.refresh(nameProvider);
}
QCoro::Task<QString> awaitFuture(SharedTask<QString> future)
{
    // Turns a shared future into a plain task that runTask accepts. An error in the future is
    // rethrown from the co_await and so ends up in the task.
    co_return co_await future;
}

// The loading/value/error letters of a state, for compact expectations.
QString shape(const AsyncValue<QString> &v)
{
    // The parts can combine: "LV(user 1)" is a reload that still has its old value, "V(user 1)E" a
    // failed reload that kept it.
    QString s;
    if (v.isLoading())
        s += QLatin1Char('L');
    if (v.hasValue())
        s += QStringLiteral("V(") + v.value() + QLatin1Char(')');
    if (v.hasError())
        s += QLatin1Char('E');
    return s;
}

class AsyncProviders : public ::testing::Test
{
protected:
    void SetUp() override { loads = 0; }
    VirtualClock clock;
    // Declared after the clock so that it is destroyed first: the container holds a plain pointer
    // to the clock.
    ProviderContainer c{{clockProvider.overrideWithValue(&clock)}};
};

} // namespace

TEST_F(AsyncProviders, LoadsThenKeepsThePreviousValueWhileReloading)
{
    QStringList shapes;
    auto sub =
        c.listen(nameProvider, [&](const AsyncValue<QString> &next) { shapes << shape(next); });
    // The first loading state is there to read but is not reported to the listener, so shapes
    // starts with the first value.
    EXPECT_EQ(shape(c.read(nameProvider)), QStringLiteral("L"));
    clock.advance(100ms);
    EXPECT_EQ(shape(c.read(nameProvider)), QStringLiteral("V(user 1)"));

    // With a listener present the reload starts at once, without waiting for a read.
    c.read(userIdProvider.notifier()).setState(3);
    const AsyncValue<QString> reloading = c.read(nameProvider);
    EXPECT_TRUE(reloading.isLoading());
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(reloading.value(), QStringLiteral("user 1"));
    // What a page shows while it reloads: the old data.
    EXPECT_EQ(reloading.when([](const QString &v) { return v; },
                             [](std::exception_ptr) { return QStringLiteral("error"); },
                             [] { return QStringLiteral("spinner"); }),
              QStringLiteral("user 1"));

    clock.advance(100ms);
    EXPECT_EQ(shapes, (QStringList{"V(user 1)", "LV(user 1)", "V(user 3)"}));
}

TEST_F(AsyncProviders, OnlyTheNewestLoadSettlesTheState)
{
    auto sub = c.listen(nameProvider, [](const AsyncValue<QString> &) {});
    c.read(userIdProvider.notifier()).setState(2); // slow: 300 ms
    c.read(userIdProvider.notifier()).setState(4); // fast: 100 ms
    // The loads for ids 1 and 4 both end now. The one for id 1 was replaced as well, so its result
    // must not show.
    clock.advance(100ms);
    EXPECT_EQ(c.read(nameProvider).value(), QStringLiteral("user 4"));
    clock.advance(300ms); // user 2 arrives late and is dropped
    EXPECT_EQ(shape(c.read(nameProvider)), QStringLiteral("V(user 4)"));
    // One load each for ids 1, 2 and 4. Replacing a load does not keep the old coroutine from
    // running to its end.
    EXPECT_EQ(loads, 3);
}

TEST_F(AsyncProviders, AFailedLoadIsAnErrorBesideThePreviousValue)
{
    auto sub = c.listen(nameProvider, [](const AsyncValue<QString> &) {});
    clock.advance(100ms);
    c.read(userIdProvider.notifier()).setState(-1);
    // Taken while the load for -1 is running, so the failure reaches whoever awaits this future as
    // well as the state.
    auto future = awaitFuture(c.read(nameProvider.future()));
    clock.advance(100ms);
    const AsyncValue<QString> failed = c.read(nameProvider);
    EXPECT_EQ(shape(failed), QStringLiteral("V(user 1)E"));
    ASSERT_NE(failed.errorAs<std::runtime_error>(), nullptr);
    EXPECT_STREQ(failed.errorAs<std::runtime_error>()->what(), "no such user");
    // errorAs gives null when the stored error is not of the requested type, so callers can probe
    // for one type after another.
    EXPECT_EQ(failed.errorAs<std::logic_error>(), nullptr);
    EXPECT_THROW(test::runTask(std::move(future)), std::runtime_error);
}

TEST_F(AsyncProviders, InvalidateReloadsWhereListenedAndRefreshAwaitsTheNewValue)
{
    // Not listened: invalidate only drops the state; the next read loads again.
    c.read(nameProvider);
    clock.advance(100ms);
    c.invalidate(nameProvider);
    EXPECT_EQ(loads, 1);
    // The read starts the second load, and the value from before the invalidation is still there
    // beside the loading flag.
    EXPECT_EQ(shape(c.read(nameProvider)), QStringLiteral("LV(user 1)"));
    EXPECT_EQ(loads, 2);
    clock.advance(100ms);

    // Listened: invalidate starts the new load at once.
    auto sub = c.listen(nameProvider, [](const AsyncValue<QString> &) {});
    c.invalidate(nameProvider);
    EXPECT_EQ(loads, 3);
    clock.advance(100ms);

    // refresh hands back the new load to await.
    c.read(userIdProvider.notifier()).setState(5);
    // Setting the id has already started a load for user 5; refresh starts another one, and that
    // is the one awaited here.
    auto refreshed = refreshAndRead(c);
    clock.advance(100ms);
    EXPECT_EQ(test::runTask(std::move(refreshed)), QStringLiteral("user 5"));
}

TEST_F(AsyncProviders, AnAutoDisposeLoadBeingAwaitedIsNotDisposedUnderneath)
{
    auto future = awaitFuture(c.read(autoNameProvider.future()));
    // Gives a pending automatic disposal the chance to run, so the next check shows that the
    // awaited future holds the provider.
    test::drainEvents();
    EXPECT_TRUE(c.exists(autoNameProvider));
    clock.advance(100ms);
    EXPECT_EQ(test::runTask(std::move(future)), QStringLiteral("user 1"));
    // The load is finished and nothing listens or awaits any more, so this time the disposal goes
    // through.
    test::drainEvents();
    EXPECT_FALSE(c.exists(autoNameProvider));
}

TEST_F(AsyncProviders, AFutureProviderCanAwaitAnother)
{
    auto sub = c.listen(greetingProvider, [](const AsyncValue<QString> &) {});
    EXPECT_TRUE(c.read(greetingProvider).isLoading());
    clock.advance(100ms);
    EXPECT_EQ(c.read(greetingProvider).value(), QStringLiteral("hi user 1"));
    // A new load of the dependency rebuilds the dependent.
    c.read(userIdProvider.notifier()).setState(6);
    // One step of 100 ms is enough, since the greeting adds no sleep of its own to that of the
    // name.
    clock.advance(100ms);
    EXPECT_EQ(c.read(greetingProvider).value(), QStringLiteral("hi user 6"));
}

TEST_F(AsyncProviders, AWatchAfterAnAwaitStillSubscribes)
{
    auto sub = c.listen(lateWatchProvider, [](const AsyncValue<QString> &) {});
    // The user id is watched at the end of this sleep; until then the provider does not depend on
    // it.
    clock.advance(100ms);
    EXPECT_EQ(c.read(lateWatchProvider).value(), QStringLiteral("id 1"));
    c.read(userIdProvider.notifier()).setState(2);
    // Shows that the late watch was registered: the new id has started a reload.
    EXPECT_TRUE(c.read(lateWatchProvider).isReloading());
    clock.advance(100ms);
    EXPECT_EQ(c.read(lateWatchProvider).value(), QStringLiteral("id 2"));
}

TEST_F(AsyncProviders, AFinishedBuildIsDataWithoutALoadingState)
{
    EXPECT_EQ(c.read(immediateProvider).value(), 5);
    EXPECT_FALSE(c.read(immediateProvider).isLoading());
    EXPECT_TRUE(c.read(immediateProvider.future()).isDone());
}

TEST_F(AsyncProviders, OverridesGiveFixedStates)
{
    // This container has no clock, which works because the override keeps loadName, the code that
    // would ask for one, from running.
    ProviderContainer fixed(
        {nameProvider.overrideWithValue(AsyncValue<QString>::loading()),
         immediateProvider.overrideWithValue(AsyncValue<int>::error(std::runtime_error("down")))});
    EXPECT_TRUE(fixed.read(nameProvider).isLoading());
    EXPECT_FALSE(fixed.read(nameProvider.future()).isDone());
    EXPECT_TRUE(fixed.read(immediateProvider).hasError());
    // With no earlier value to fall back on, value() throws the stored error.
    EXPECT_THROW(fixed.read(immediateProvider).value(), std::runtime_error);
}

TEST_F(AsyncProviders, AFutureThatNeverSettlesIsFreedWithItsContainer)
{
    // What waits on the future of a state that stays loading goes with the
    // container, not on for ever with a suspended coroutine.
    auto waiting = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = waiting;
    {
        ProviderContainer fixed({nameProvider.overrideWithValue(AsyncValue<QString>::loading())});
        fixed.read(nameProvider.future()).whenDone([waiting] {});
        // From here the callback holds the last strong reference, so the weak pointer tells
        // whether the callback still exists.
        waiting.reset();
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired());
}

TEST_F(AsyncProviders, ACoroutineAwaitingSuchAFutureEndsWithItsContainer)
{
    // A suspended coroutine is freed only by finishing: the container's end
    // must wake it, with the disposal as its error.
    std::optional<QCoro::Task<QString>> waiter;
    {
        ProviderContainer fixed({nameProvider.overrideWithValue(AsyncValue<QString>::loading())});
        // Kept in an optional outside the block so that the task can be examined after its
        // container is gone.
        waiter.emplace(awaitFuture(fixed.read(nameProvider.future())));
        EXPECT_FALSE(waiter->isReady());
    }
    // Must hold before the task is run below: with the container gone, nothing is left to wake a
    // coroutine that is still suspended.
    ASSERT_TRUE(waiter->isReady());
    EXPECT_THROW(test::runTask(std::move(*waiter)), ProviderDisposedError);
}
