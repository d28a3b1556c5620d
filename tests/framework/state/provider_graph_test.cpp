/*
 * Tests how a change travels through a graph of providers: which builds run again, in what order,
 * and who is told. Small builders watch one another and write build and dispose entries to a
 * journal, which a test clears just before the step it examines. Setting a state provider starts a
 * change; providers with a listener are brought up to date at once, others when they are next
 * read. Each test makes its own container, so provider state does not carry over, while the
 * journal is shared and cleared by SetUp.
 */
#include "framework/state/provider.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A journal the builders of one test write to; reset per test.
QStringList journal;

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

// Top of a diamond: with 1 here, left is 2, right is 10 and bottom is 12.
inline const StateProvider<int> sourceProvider(1);
inline const Provider<int> leftProvider([](Ref &ref) {
    // Written before the watch, so the journal shows the order in which builds start, not the
    // order in which they finish.
    journal << QStringLiteral("build left");
    ref.onDispose([] { journal << QStringLiteral("dispose left"); });
    return ref.watch(sourceProvider) + 1;
});
inline const Provider<int> rightProvider([](Ref &ref) {
    journal << QStringLiteral("build right");
    ref.onDispose([] { journal << QStringLiteral("dispose right"); });
    return ref.watch(sourceProvider) * 10;
});
inline const Provider<int> bottomProvider([](Ref &ref) {
    journal << QStringLiteral("build bottom");
    ref.onDispose([] { journal << QStringLiteral("dispose bottom"); });
    // Watches left before right, which fixes the order of the first builds: bottom, left, right.
    return ref.watch(leftProvider) + ref.watch(rightProvider);
});

inline const StateProvider<Point> pointProvider(Point{1, 2});
inline const Provider<int> xWatcherProvider([](Ref &ref) {
    journal << QStringLiteral("build x");
    // Depends on x alone, so a change of y does not run this build again.
    return ref.watch(pointProvider.select([](const Point &p) { return p.x; }));
});

inline const StateProvider<int> parityInputProvider(2);
// Turns many inputs into two values, so a change such as 2 to 4 stops here and does not reach the
// label.
inline const Provider<bool> isEvenProvider([](Ref &ref) {
    journal << QStringLiteral("build even");
    return ref.watch(parityInputProvider) % 2 == 0;
});
inline const Provider<QString> evenLabelProvider([](Ref &ref) {
    journal << QStringLiteral("build label");
    return ref.watch(isEvenProvider) ? QStringLiteral("even") : QStringLiteral("odd");
});

inline const StateProvider<int> failInputProvider(0);
inline const Provider<int> failingProvider([](Ref &ref) {
    // Watched before the check, so a failed build still depends on the input and recovers once
    // that changes.
    const int v = ref.watch(failInputProvider);
    if (v < 0)
        throw std::runtime_error("negative input");
    return v;
});
inline const Provider<int> failingDependentProvider([](Ref &ref) {
    // Does not catch anything: when the watched provider has failed, watch throws and this build
    // fails with the same error.
    return ref.watch(failingProvider) * 2;
});

// Declared ahead so that the first builder can name the second. Neither builder runs before a
// read, by which time both providers exist.
extern const Provider<int> cycleBProvider;
inline const Provider<int> cycleAProvider([](Ref &ref) { return ref.watch(cycleBProvider); });
inline const Provider<int> cycleBProvider([](Ref &ref) { return ref.watch(cycleAProvider); });

void setSource(ProviderContainer &c, int value)
{
    c.read(sourceProvider.notifier()).setState(value);
}

class ProviderGraph : public ::testing::Test
{
protected:
    void SetUp() override { journal.clear(); }
};

} // namespace

TEST_F(ProviderGraph, DiamondRebuildsEachProviderOnceDependenciesFirst)
{
    ProviderContainer c;
    QList<int> seen;
    auto sub = c.listen(bottomProvider, [&](const int &next) { seen << next; });
    EXPECT_EQ(journal, (QStringList{"build bottom", "build left", "build right"}));
    // Drops the entries of the first builds, so that what follows counts the rebuilds alone.
    journal.clear();

    setSource(c, 2);
    // Each provider rebuilds once, each old build ending before its replacement
    // starts; bottom never sees a half-updated pair (no 3 + 10).
    for (const char *name : {"left", "right", "bottom"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_EQ(journal.count(QStringLiteral("build ") + n), 1) << name;
        EXPECT_LT(journal.indexOf(QStringLiteral("dispose ") + n),
                  journal.indexOf(QStringLiteral("build ") + n));
    }
    EXPECT_LT(journal.indexOf(QStringLiteral("build left")),
              journal.indexOf(QStringLiteral("build bottom")));
    // With 2 as source, left is 3 and right is 20. The listener is called once, with the final
    // sum.
    EXPECT_EQ(seen, (QList<int>{3 + 20}));
}

TEST_F(ProviderGraph, UnlistenedProvidersRebuildOnlyWhenRead)
{
    ProviderContainer c;
    EXPECT_EQ(c.read(bottomProvider), 2 + 10);
    journal.clear();
    setSource(c, 5);
    // Not even a dispose entry: without a listener the old builds are left alone until the next
    // read.
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(c.read(bottomProvider), 6 + 50);
    EXPECT_EQ(journal.count(QStringLiteral("build bottom")), 1);
}

TEST_F(ProviderGraph, AnEqualValueNotifiesNobody)
{
    ProviderContainer c;
    int calls = 0;
    auto label = c.listen(evenLabelProvider, [&](const QString &) { ++calls; });
    auto source = c.listen(parityInputProvider, [&](const int &) { ++calls; });
    // Listening has already built the label and the parity, so those entries are cleared first.
    journal.clear();

    c.read(parityInputProvider.notifier()).setState(2); // same value: nothing at all
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(journal.isEmpty());

    c.read(parityInputProvider.notifier()).setState(4); // new value, same parity
    EXPECT_EQ(calls, 1);                                // only the source's own listener
    EXPECT_EQ(journal, QStringList{"build even"});      // the label is not rebuilt

    c.read(parityInputProvider.notifier()).setState(5);
    // Going from 4 to 5 changes the parity too, so both listeners are called and the count goes
    // from 1 to 3.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(c.read(evenLabelProvider), QStringLiteral("odd"));
}

TEST_F(ProviderGraph, ListenGetsPreviousAndNextAndCanFireImmediately)
{
    ProviderContainer c;
    // Stores previous as an optional, because the listener gets a pointer that is null when there
    // is no earlier value.
    struct Call
    {
        std::optional<int> previous;
        int next;
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> later;
    std::vector<Call> immediate;
    auto a = c.listen(sourceProvider, [&](const int *previous, const int &next) {
        // Copies the value out, so nothing depends on the pointer after the call has returned.
        later.push_back({previous ? std::optional(*previous) : std::nullopt, next});
    });
    auto b = c.listen(
        sourceProvider,
        [&](const int *previous, const int &next) {
            immediate.push_back({previous ? std::optional(*previous) : std::nullopt, next});
        },
        Fire::Immediately);
    EXPECT_TRUE(later.empty());
    ASSERT_EQ(immediate.size(), 1u);
    // The immediate call reports the current value, with no previous one.
    EXPECT_EQ(immediate[0], (Call{std::nullopt, 1}));

    setSource(c, 7);
    setSource(c, 9);
    EXPECT_EQ(later, (std::vector<Call>{{1, 7}, {7, 9}}));
    // The immediate call and the two changes make three.
    EXPECT_EQ(immediate.size(), 3u);

    a.close();
    setSource(c, 11);
    // The closed listener stays at two calls, while the other one goes on to a fourth.
    EXPECT_EQ(later.size(), 2u);
    EXPECT_EQ(immediate.size(), 4u);
}

TEST_F(ProviderGraph, ListenersSeeTheWholeGraphSettled)
{
    ProviderContainer c;
    std::optional<int> bottomSeenFromSourceListener;
    // Has bottom built before the change, so a stale value of 12 would show up in the listener
    // below.
    auto keep = c.listen(bottomProvider, [](const int &) {});
    auto sub = c.listen(sourceProvider, [&](const int &) {
        bottomSeenFromSourceListener = c.read(bottomProvider);
    });
    setSource(c, 3);
    // With 3 as source the parts are 4 and 30. The read inside the listener gives this sum, so the
    // graph was up to date before the listener was called.
    EXPECT_EQ(bottomSeenFromSourceListener, 4 + 30);
}

TEST_F(ProviderGraph, ChangesMadeByAListenerReachLaterListenersInOrder)
{
    ProviderContainer c;
    QList<int> seen;
    // The first listener turns every odd value into the next even one.
    auto fix = c.listen(sourceProvider, [&](const int &next) {
        // Sets the source from inside its own listener. This ends after one step, because the new
        // value is even.
        if (next % 2)
            setSource(c, next + 1);
    });
    auto record = c.listen(sourceProvider, [&](const int *previous, const int &next) {
        seen << (previous ? *previous : -1) << next;
    });
    setSource(c, 3);
    // The first listener sets 4 before the second has heard of 3. The second still gets both
    // changes in order, 1 to 3 and then 3 to 4, with no step skipped or swapped.
    EXPECT_EQ(seen, (QList<int>{1, 3, 3, 4}));
    EXPECT_EQ(c.read(sourceProvider), 4);
}

TEST_F(ProviderGraph, SelectRebuildsAndNotifiesOnlyForTheSelectedPart)
{
    ProviderContainer c;
    QList<int> xs;
    auto sub = c.listen(
        pointProvider.select([](const Point &p) { return p.x; }),
        [&](const int *previous, const int &next) { xs << (previous ? *previous : -1) << next; });
    EXPECT_EQ(c.read(xWatcherProvider), 1);
    // Keeps the watcher listened to, so its rebuilds show in the journal at once and not at the
    // next read.
    auto keep = c.listen(xWatcherProvider, [](const int &) {});
    journal.clear();

    auto &point = c.read(pointProvider.notifier());
    // Changes y from 2 to 50 and leaves x at 1, so neither the selecting listener nor the watcher
    // reacts.
    point.setState({1, 50});
    EXPECT_TRUE(xs.isEmpty());
    EXPECT_TRUE(journal.isEmpty());

    point.setState({4, 50});
    EXPECT_EQ(xs, (QList<int>{1, 4}));
    EXPECT_EQ(journal, QStringList{"build x"});
    EXPECT_EQ(c.read(xWatcherProvider), 4);
    EXPECT_EQ(c.read(pointProvider.select([](const Point &p) { return p.y; })), 50);
}

TEST_F(ProviderGraph, BuilderErrorsAreStoredRethrownAndRecoverable)
{
    ProviderContainer c;
    // Builds both providers while the input is fine, so the later failure arrives as a change to
    // an existing value.
    EXPECT_EQ(c.read(failingDependentProvider), 0);
    std::vector<QString> errors;
    auto sub = c.listen(
        failingDependentProvider, [](const int &) {},
        [&](std::exception_ptr e) {
            // An exception_ptr cannot be examined directly; it has to be rethrown and caught to
            // get at the message.
            try {
                std::rethrow_exception(e);
            } catch (const std::runtime_error &err) {
                errors.push_back(QString::fromUtf8(err.what()));
            }
        });

    c.read(failInputProvider.notifier()).setState(-1);
    EXPECT_THROW(c.read(failingProvider), std::runtime_error);
    // The error travels through watch into the dependent.
    EXPECT_THROW(c.read(failingDependentProvider), std::runtime_error);
    // Reported once, although both providers were read after the failure: a read throws the stored
    // error but does not report it again.
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("negative input")});

    c.read(failInputProvider.notifier()).setState(4);
    // The input 4 passes the check and is doubled, so the error has been replaced by a value.
    EXPECT_EQ(c.read(failingDependentProvider), 8);
}

TEST_F(ProviderGraph, ACycleIsAnErrorNotAHang)
{
    ProviderContainer c;
    // Building the first provider asks for the second, which asks for the first again while that
    // is still being built.
    EXPECT_THROW(c.read(cycleAProvider), ProviderCycleError);
}

TEST_F(ProviderGraph, InvalidateDisposesNowAndRebuildsAtOnceOnlyWhenListened)
{
    ProviderContainer c;
    EXPECT_EQ(c.read(leftProvider), 2);
    journal.clear();

    c.invalidate(leftProvider);
    EXPECT_EQ(journal, QStringList{"dispose left"}); // nobody listens: rebuilt lazily
    EXPECT_EQ(c.read(leftProvider), 2);
    EXPECT_EQ(journal, (QStringList{"dispose left", "build left"}));

    auto sub = c.listen(leftProvider, [](const int &) {});
    journal.clear();
    c.invalidate(leftProvider);
    EXPECT_EQ(journal, (QStringList{"dispose left", "build left"}));

    journal.clear();
    // refresh returns the new value directly, and the listener does not cause a second rebuild.
    EXPECT_EQ(c.refresh(leftProvider), 2);
    EXPECT_EQ(journal, (QStringList{"dispose left", "build left"}));
}

TEST_F(ProviderGraph, InvalidatingToAnEqualValueDoesNotRebuildDependents)
{
    ProviderContainer c;
    auto sub = c.listen(bottomProvider, [](const int &) {});
    journal.clear();
    // The new build of left gives 2 again, so bottom's sum of 12 still holds, and the journal
    // shows no entry for it.
    c.invalidate(leftProvider);
    EXPECT_EQ(journal, (QStringList{"dispose left", "build left"}));
}

TEST_F(ProviderGraph, ARefOfAReplacedBuildIsNoLongerMounted)
{
    // Static, so the builder's lambda can use it without a capture.
    static Ref captured;
    static const Provider<int> capturing([](Ref &ref) {
        captured = ref;
        return ref.watch(sourceProvider);
    });
    ProviderContainer c;
    c.read(capturing);
    // Copied now, because the next build overwrites captured with its own ref.
    Ref first = captured;
    EXPECT_TRUE(first.mounted());
    setSource(c, 2);
    // Nobody listens to this provider, so it is this read that runs the new build and ends the old
    // one.
    c.read(capturing);
    EXPECT_FALSE(first.mounted());
    EXPECT_TRUE(captured.mounted());
    EXPECT_THROW(first.read(sourceProvider), ProviderDisposedError);
    bool ranAtOnce = false;
    // The build has already ended, so a callback kept for later would have no moment left to run;
    // it is called on the spot instead.
    first.onDispose([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    // Releases the ref while its container still exists, since the static variable would otherwise
    // outlive it.
    captured = Ref();
}

TEST_F(ProviderGraph, RefListenEndsWithTheBuild)
{
    static QList<int> heard;
    static const Provider<int> listening([](Ref &ref) {
        ref.listen(sourceProvider, [](const int &next) { heard << next; });
        // Watched so that the test has a way to force a rebuild without touching the source that
        // is being listened to.
        return ref.watch(parityInputProvider);
    });
    // The list is static and keeps its contents if the test is run again in the same process.
    heard.clear();
    ProviderContainer c;
    auto keep = c.listen(listening, [](const int &) {});
    setSource(c, 5);
    EXPECT_EQ(heard, QList<int>{5});
    // A rebuild replaces the listener rather than adding a second one.
    c.read(parityInputProvider.notifier()).setState(3);
    setSource(c, 6);
    // The 6 appears once. Had the listener of the first build survived the rebuild, it would be
    // there twice.
    EXPECT_EQ(heard, (QList<int>{5, 6}));
}

TEST_F(ProviderGraph, AFailingListenerReachesTheCallerAfterTheOthersRan)
{
    ProviderContainer c;
    int secondCalls = 0;
    // Registered first, so the throw comes before the second listener has had its turn.
    auto first =
        c.listen(sourceProvider, [](const int &) { throw std::runtime_error("listener"); });
    auto second = c.listen(sourceProvider, [&](const int &) { ++secondCalls; });
    EXPECT_THROW(setSource(c, 2), std::runtime_error);
    EXPECT_EQ(secondCalls, 1);
    // The new value stays in place: the exception reports the listener's failure and does not undo
    // the change.
    EXPECT_EQ(c.read(sourceProvider), 2);
}
