/*
 * Checks event delivery by streams and their controllers, then StreamProvider on top of them.
 * Recorder turns what a listener hears into strings, so that order, errors and the end can be
 * compared in one list. Provider tests that need live events override feedProvider with a pointer
 * to a local Feed; events added to its controller travel through latestProvider to the container's
 * listeners as AsyncValue states.
 */
#include "framework/async/stream.h"
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

std::exception_ptr failure(const char *what)
{
    return std::make_exception_ptr(std::runtime_error(what));
}

// Rethrowing is how the content of an exception_ptr is reached. The pointer must not be null, and
// a type outside std::exception would leave this function as an exception.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    }
}

// Records everything a listener hears as text.
struct Recorder
{
    QStringList events;
    // The callbacks hold this, so a Recorder must stay in place and outlive its subscription;
    // declare it first.
    StreamSubscription listen(const Stream<int> &s)
    {
        return s.listen(
            [this](const int &v) { events << QString::number(v); },
            [this](std::exception_ptr e) { events << QStringLiteral("error ") + describe(e); },
            [this] { events << QStringLiteral("done"); });
    }
};

} // namespace

TEST(Stream, BroadcastGivesEachListenerWhatComesWhileItListens)
{
    StreamController<int> controller;
    Recorder early;
    Recorder late;
    auto a = early.listen(controller.stream());
    controller.add(1);
    auto b = late.listen(controller.stream());
    controller.addError(failure("lost"));
    a.cancel();
    controller.add(2);
    controller.close();
    controller.add(3);
    // The early listener cancels before 2 and the close, the late one joins after 1, and 3 is
    // added after the close and reaches neither.
    EXPECT_EQ(early.events, (QStringList{"1", "error lost"}));
    EXPECT_EQ(late.events, (QStringList{"error lost", "2", "done"}));

    Recorder afterClose;
    auto c = afterClose.listen(controller.stream());
    EXPECT_EQ(afterClose.events, QStringList{"done"});
}

TEST(Stream, SingleSubscriptionKeepsEventsForItsOneListener)
{
    StreamController<int> controller(StreamMode::SingleSubscription);
    controller.add(1);
    controller.add(2);
    controller.close();
    Recorder r;
    // The two values and the close wait in the controller and are delivered inside this call.
    auto sub = r.listen(controller.stream());
    EXPECT_EQ(r.events, (QStringList{"1", "2", "done"}));
    Recorder second;
    EXPECT_THROW(second.listen(controller.stream()), std::logic_error);

    Recorder one;
    auto single = one.listen(Stream<int>::value(7));
    EXPECT_EQ(one.events, (QStringList{"7", "done"}));
}

TEST(Stream, EventsAddedByAListenerComeAfterTheCurrentOneReachedEverybody)
{
    StreamController<int> controller;
    QStringList order;
    auto a = controller.stream().listen([&](const int &v) {
        order << QStringLiteral("a%1").arg(v);
        // Without this condition the listener would add another 2 for every 2 it hears and never
        // finish.
        if (v == 1)
            controller.add(2);
    });
    auto b =
        controller.stream().listen([&](const int &v) { order << QStringLiteral("b%1").arg(v); });
    controller.add(1);
    EXPECT_EQ(order, (QStringList{"a1", "b1", "a2", "b2"}));
}

TEST(Stream, DemandHooksAndAFailingListener)
{
    StreamController<int> controller;
    QStringList hooks;
    controller.setOnListen([&] { hooks << QStringLiteral("listen"); });
    controller.setOnCancel([&] { hooks << QStringLiteral("cancel"); });
    int heard = 0;
    {
        // Its exception must neither reach the caller of add() below nor keep the next listener
        // from hearing the event.
        auto bad = controller.stream().listen([](const int &) { throw std::runtime_error("bad"); });
        auto good = controller.stream().listen([&](const int &) { ++heard; });
        EXPECT_TRUE(controller.hasListener());
        controller.add(1);
    }
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(controller.hasListener());
    // Two listeners give one pair: the hooks mark the first arrival and the last departure.
    EXPECT_EQ(hooks, (QStringList{"listen", "cancel"}));
}

namespace {

struct Feed
{
    StreamController<int> controller;
    int builds = 0;
};
inline const Provider<Feed *> feedProvider([](Ref &) -> Feed * {
    throw std::logic_error("no feed");
});
inline const StateProvider<int> offsetProvider(0);
inline const StreamProvider<int> latestProvider(
    [](Ref &ref) {
        Feed *feed = ref.watch(feedProvider);
        ++feed->builds;
        return feed->controller.stream();
    },
    AutoDispose);
inline const StreamProvider<int> presenceProvider([](Ref &ref) {
    // Offline and a blank id: one fixed value, at once.
    return Stream<int>::value(ref.watch(offsetProvider));
});

// Builds a short code: L for loading, then the value, then E for an error. "1E" is an error that
// still carries the earlier value 1.
QString shape(const AsyncValue<int> &v)
{
    QString s;
    if (v.isLoading())
        s += QLatin1Char('L');
    if (v.hasValue())
        s += QString::number(v.value());
    if (v.hasError())
        s += QLatin1Char('E');
    return s;
}

} // namespace

TEST(StreamProviderTest, FollowsTheLatestEventAndStopsListeningWhenDisposed)
{
    // Declared before the container, so it is still alive when the container is destroyed.
    Feed feed;
    ProviderContainer c({feedProvider.overrideWithValue(&feed)});
    QStringList shapes;
    std::optional<ProviderSubscription> sub =
        c.listen(latestProvider, [&](const AsyncValue<int> &v) { shapes << shape(v); });
    EXPECT_EQ(shape(c.read(latestProvider)), QStringLiteral("L"));
    EXPECT_TRUE(feed.controller.hasListener());

    feed.controller.add(1);
    feed.controller.addError(failure("offline"));
    feed.controller.add(2);
    // The starting loading state is not reported to the listener; the error keeps the value 1, and
    // the next value clears the error.
    EXPECT_EQ(shapes, (QStringList{"1", "1E", "2"}));

    sub.reset();
    test::drainEvents();
    EXPECT_FALSE(feed.controller.hasListener());
    EXPECT_FALSE(c.exists(latestProvider));
}

TEST(StreamProviderTest, AnEventInsideListenIsTheFirstStateAndFutureGivesTheNextValue)
{
    ProviderContainer c;
    EXPECT_EQ(shape(c.read(presenceProvider)), QStringLiteral("0"));
    // The provider watches the offset, so it is rebuilt on a new stream whose value arrives during
    // listen; the read below finds no loading state.
    c.read(offsetProvider.notifier()).setState(4);
    EXPECT_EQ(shape(c.read(presenceProvider)), QStringLiteral("4"));

    Feed feed;
    ProviderContainer live({feedProvider.overrideWithValue(&feed)});
    auto next = live.read(latestProvider.future());
    EXPECT_FALSE(next.isDone());
    feed.controller.add(9);
    EXPECT_EQ(test::runTask(next.result()), 9);
}
