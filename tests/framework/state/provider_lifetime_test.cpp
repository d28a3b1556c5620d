/*
 * Drives ProviderContainer through listens, reads, closes and scope exits and checks when provider
 * state is built and when it ends. Builders that call track() write to one shared journal, at once
 * for the build and through ref.onDispose for the end, so a test can compare the whole order as a
 * list of strings. An auto-dispose provider that has lost its last listener ends when the event
 * loop next runs, so tests call test::drainEvents() before they expect it gone. Container teardown
 * is watched by closing an inner block.
 */
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Lives at file scope because disposal callbacks still write to it while a test's container is
// destroyed. Those late entries would reach the next test, so the fixture clears it in SetUp.
QStringList journal;

// Builds and disposals are journalled as "+name" and "-name".
void track(Ref &ref, const QString &name)
{
    journal << QLatin1Char('+') + name;
    // The name is captured by value: the callback runs long after the builder has returned and its
    // argument is gone.
    ref.onDispose([name] { journal << QLatin1Char('-') + name; });
}

inline const StateProvider<int> inputProvider(0);

inline const ProviderFamily<QString, QString> draftProvider(
    [](Ref &ref, const QString &id) {
        track(ref, id);
        return QStringLiteral("draft of ") + id;
    },
    AutoDispose);

inline const Provider<int> autoBaseProvider(
    [](Ref &ref) {
        track(ref, QStringLiteral("base"));
        return 1;
    },
    AutoDispose);
inline const Provider<int> autoTopProvider(
    [](Ref &ref) {
        // Tracking comes before the watch, so "+top" is journalled ahead of "+base" although the
        // base finishes first.
        track(ref, QStringLiteral("top"));
        return ref.watch(autoBaseProvider) + 1;
    },
    AutoDispose);

inline const Provider<int> keptProvider([](Ref &ref) {
    track(ref, QStringLiteral("kept"));
    return 7;
});

inline const Provider<int> cachingProvider(
    [](Ref &ref) {
        track(ref, QStringLiteral("caching"));
        // Static storage keeps the link after the builder returns. The test only reads this
        // provider, so without a held link the drain would dispose it.
        static std::optional<KeepAliveLink> link;
        link = ref.keepAlive();
        return 3;
    },
    AutoDispose);

inline const Provider<int> serviceAProvider([](Ref &ref) {
    track(ref, QStringLiteral("A"));
    return 1;
});
inline const Provider<int> serviceBProvider([](Ref &ref) {
    track(ref, QStringLiteral("B"));
    return ref.watch(inputProvider);
});
inline const Provider<int> serviceCProvider([](Ref &ref) {
    track(ref, QStringLiteral("C"));
    return ref.watch(serviceAProvider) + 1;
});
inline const Provider<int> lazyDependencyProvider([](Ref &ref) {
    track(ref, QStringLiteral("dependency"));
    return 2;
});
inline const Provider<int> earlyServiceProvider([](Ref &ref) {
    track(ref, QStringLiteral("service"));
    return ref.watch(lazyDependencyProvider);
});
inline const Provider<int> autoServiceProvider(
    [](Ref &ref) {
        track(ref, QStringLiteral("auto service"));
        return 0;
    },
    AutoDispose);

class Counter : public Notifier<int>
{
public:
    void increment() { setState(state() + 1); }

protected:
    int build() override
    {
        journal << QStringLiteral("+counter");
        return 0;
    }
};
inline const NotifierProvider<Counter> autoCounterProvider(AutoDispose);

class ProviderLifetime : public ::testing::Test
{
protected:
    void SetUp() override { journal.clear(); }
};

} // namespace

TEST_F(ProviderLifetime, AutoDisposeFamilyMembersEndWithTheirLastListenerAndNotBefore)
{
    ProviderContainer c;
    // Calling the family with the same id addresses the same member, so later lines can listen to,
    // look up and read "a" without keeping the provider returned here.
    auto first = c.listen(draftProvider(QStringLiteral("a")), [](const QString &) {});
    auto other = c.listen(draftProvider(QStringLiteral("b")), [](const QString &) {});
    EXPECT_EQ(journal, (QStringList{"+a", "+b"}));

    // Dropped and listened to again within one turn: the state survives.
    first.close();
    auto again = c.listen(draftProvider(QStringLiteral("a")), [](const QString &) {});
    test::drainEvents();
    EXPECT_EQ(journal, (QStringList{"+a", "+b"}));
    EXPECT_TRUE(c.exists(draftProvider(QStringLiteral("a"))));

    // Its last listener gone, the member ends at the end of the turn; the other stays.
    again.close();
    EXPECT_TRUE(c.exists(draftProvider(QStringLiteral("a"))));
    test::drainEvents();
    EXPECT_FALSE(c.exists(draftProvider(QStringLiteral("a"))));
    EXPECT_TRUE(c.exists(draftProvider(QStringLiteral("b"))));
    EXPECT_EQ(journal, (QStringList{"+a", "+b", "-a"}));

    // Used again, it starts from scratch.
    EXPECT_EQ(c.read(draftProvider(QStringLiteral("a"))), QStringLiteral("draft of a"));
    EXPECT_EQ(journal.last(), QStringLiteral("+a"));
}

TEST_F(ProviderLifetime, AnAutoDisposeChainEndsDependentFirst)
{
    ProviderContainer c;
    auto sub = c.listen(autoTopProvider, [](const int &) {});
    journal.clear();
    sub.close();
    test::drainEvents();
    // One drain ends both: disposing the top removes the base's only listener, so the base follows
    // it.
    EXPECT_EQ(journal, (QStringList{"-top", "-base"}));
    EXPECT_FALSE(c.exists(autoBaseProvider));
}

TEST_F(ProviderLifetime, AReadAloneDoesNotKeepAnAutoDisposeProvider)
{
    ProviderContainer c;
    // The base gives 1 and the top adds 1. A read leaves no listener, so the drain below disposes
    // both.
    EXPECT_EQ(c.read(autoTopProvider), 2);
    EXPECT_EQ(c.read(autoTopProvider), 2); // same turn: built once
    test::drainEvents();
    EXPECT_EQ(journal, (QStringList{"+top", "+base", "-top", "-base"}));
}

TEST_F(ProviderLifetime, OrdinaryProvidersOutliveTheirListeners)
{
    ProviderContainer c;
    {
        auto sub = c.listen(keptProvider, [](const int &) {});
    }
    test::drainEvents();
    EXPECT_TRUE(c.exists(keptProvider));
    EXPECT_EQ(journal, QStringList{"+kept"});
}

TEST_F(ProviderLifetime, AKeepAliveLinkHoldsUntilClosed)
{
    ProviderContainer c;
    EXPECT_EQ(c.read(cachingProvider), 3);
    test::drainEvents();
    EXPECT_TRUE(c.exists(cachingProvider));
    c.invalidate(cachingProvider); // the build (and its link) ends; nobody rebuilt it
    test::drainEvents();
    EXPECT_FALSE(c.exists(cachingProvider));
    EXPECT_EQ(journal, (QStringList{"+caching", "-caching"}));
}

TEST_F(ProviderLifetime, RootKeepAliveBuildsInOrderAndDisposesInReverse)
{
    {
        ProviderContainer c;
        c.keepAlive(serviceAProvider);
        c.keepAlive(serviceBProvider);
        c.keepAlive(serviceCProvider);
        c.keepAlive(autoServiceProvider);
        test::drainEvents();
        EXPECT_EQ(journal, (QStringList{"+A", "+B", "+C", "+auto service"}));
        journal.clear();

        // Kept services are listened to: a change rebuilds them at once.
        c.read(inputProvider.notifier()).setState(5);
        // Only B watches the input. Its old build is disposed before the new one starts, and no
        // drain is needed.
        EXPECT_EQ(journal, (QStringList{"-B", "+B"}));
        journal.clear();
    }
    // B was rebuilt last, yet it still ends between C and A: the order is the reverse of the
    // keepAlive calls, not of the latest builds.
    EXPECT_EQ(journal, (QStringList{"-auto service", "-C", "-B", "-A"}));
}

TEST_F(ProviderLifetime, ContainerEndsDependentsBeforeTheirDependencies)
{
    {
        ProviderContainer c;
        c.keepAlive(earlyServiceProvider); // creates its dependency while building
        EXPECT_EQ(journal, (QStringList{"+service", "+dependency"}));
        journal.clear();
    }
    // The service is journalled first, so simply reversing the "+" entries would end the
    // dependency first; the watch between the two decides the order instead.
    EXPECT_EQ(journal, (QStringList{"-service", "-dependency"}));
}

TEST_F(ProviderLifetime, SubscriptionsMayOutliveTheContainer)
{
    ProviderSubscription sub;
    {
        ProviderContainer c;
        sub = c.listen(keptProvider, [](const int &) {});
        EXPECT_TRUE(sub.isActive());
    }
    EXPECT_FALSE(sub.isActive());
    // Closing after the container is gone has to be harmless; reaching the end of the test is the
    // check.
    sub.close();
}

TEST_F(ProviderLifetime, ADisposedNotifierSaysSoAndIgnoresWrites)
{
    ProviderContainer c;
    std::optional<ProviderSubscription> sub = c.listen(autoCounterProvider, [](const int &) {});
    Counter &counter = c.read(autoCounterProvider.notifier());
    const NotifierLifetime alive = counter.lifetime();
    counter.increment();
    EXPECT_EQ(c.read(autoCounterProvider), 1);
    EXPECT_TRUE(alive);

    sub.reset();
    test::drainEvents();
    // The lifetime keeps the object itself valid for code that resumes later.
    EXPECT_FALSE(alive);
    EXPECT_TRUE(counter.isDisposed());
    counter.increment();
    // The write after disposal is dropped: a live counter would show 2 here.
    EXPECT_EQ(counter.state(), 1);
    // A new use builds a new notifier from scratch.
    EXPECT_EQ(c.read(autoCounterProvider), 0);
}

TEST_F(ProviderLifetime, AFirstCallThatThrowsLeavesNoListenerBehind)
{
    ProviderContainer c;
    // Fire::Immediately calls the listener inside listen(), so the exception leaves through that
    // call and the caller gets no subscription to close. If the container kept the listener, the
    // provider would survive the drain.
    EXPECT_THROW((void)c.listen(
                     autoBaseProvider, [](const int &) { throw std::runtime_error("first call"); },
                     Fire::Immediately),
                 std::runtime_error);
    test::drainEvents();
    EXPECT_FALSE(c.exists(autoBaseProvider));
}
