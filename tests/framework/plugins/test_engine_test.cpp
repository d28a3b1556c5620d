/*
 * Checks the support code that other tests build on: the fakes behind TestEngine, drainUntilIdle
 * and the virtual clock. Calls go through a raw PluginChannel, so an answer is seen as it travels,
 * before a typed wrapper has read it. The tests set a fake's state, make calls by method name, and
 * compare the answer or error code with what the fake recorded. TaskProbe is used where a task has
 * to be looked at while it is still waiting.
 */
#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/plugin_channel.h"
#include "framework/plugins/preferences.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

// Runs a call and folds its outcome into one string: the code of a PlatformException, or "ok" for
// any answer. The answer itself is dropped, so a call that answers false is "ok" too.
QString codeOf(QCoro::Task<QVariant> call)
{
    try {
        test::runTask(std::move(call));
    } catch (const PlatformException &e) {
        return e.code();
    }
    return QStringLiteral("ok");
}

} // namespace

TEST(TestEngine, InjectedFailuresMatchTheirMethodAndAreUsedOnceInOrder)
{
    test::TestEngine engine;
    PluginChannel channel(engine.messenger(), QString::fromLatin1(channels::kSecureStorage));
    const QVariantMap key{{QStringLiteral("key"), QStringLiteral("k")}};
    auto &store = engine.secureStore();
    store.failNext(QStringLiteral("write"), {QStringLiteral("first"), {}, {}});
    // An empty method name matches whichever call comes next.
    store.failNext(QString(), {QStringLiteral("any"), {}, {}});
    store.failNext(QStringLiteral("write"), {QStringLiteral("second"), {}, {}});

    // The queue holds write/first, any, write/second. This read skips the entry for write and
    // takes "any"; the next read finds no match and succeeds. The two writes then take "first" and
    // "second", in the order they were queued.
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("read"), key)), QStringLiteral("any"));
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("read"), key)), QStringLiteral("ok"));
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("write"), key)), QStringLiteral("first"));
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("write"), key)), QStringLiteral("second"));
    EXPECT_EQ(store.calls().size(), 4) << "failed calls are recorded too";

    // Availability is a switch apart from the failure queue, which is empty by now: it is turned
    // off and on again explicitly.
    store.makeUnavailable();
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("read"), key)), QStringLiteral("unavailable"));
    store.makeAvailable();
    EXPECT_EQ(codeOf(channel.call(QStringLiteral("read"), key)), QStringLiteral("ok"));
}

TEST(TestEngine, HeldRepliesTakeEffectAtOnceAndAnswerOnRelease)
{
    test::TestEngine engine;
    auto &prefs = engine.preferences();
    PluginChannel channel(engine.messenger(), QString::fromLatin1(channels::kPreferences));
    // Holds back answers only. The calls below are still carried out when they arrive.
    prefs.holdReplies();
    test::TaskProbe<QVariant> first(channel.call(
        QStringLiteral("set"),
        QVariantMap{{QStringLiteral("key"), QStringLiteral("a")}, {QStringLiteral("value"), 1}}));
    test::TaskProbe<QVariant> second(channel.call(
        QStringLiteral("remove"), QVariantMap{{QStringLiteral("key"), QStringLiteral("zz")}}));
    test::drainUntilIdle();
    // The value is already stored although its caller is still waiting, so a held reply must not
    // be taken for a call that has not happened.
    EXPECT_EQ(prefs.value(QStringLiteral("a")), QVariant(qint64(1)));
    EXPECT_EQ(prefs.heldReplyCount(), 2);
    EXPECT_FALSE(first.done());

    // Releases the oldest held reply, so the first call ends while the second goes on waiting.
    prefs.releaseNextReply();
    test::drainUntilIdle();
    EXPECT_TRUE(first.done());
    EXPECT_FALSE(second.done());
    prefs.releaseReplies();
    test::drainUntilIdle();
    // Removing "zz", which was never set, still answers true.
    EXPECT_EQ(second.value(), QVariant(true));
}

TEST(TestEngine, PreferencesFakeFollowsTheContract)
{
    test::TestEngine engine;
    auto &prefs = engine.preferences();
    prefs.seed({{QStringLiteral("x"), 1}, {QStringLiteral("y"), QStringList{QStringLiteral("t")}}});
    PluginChannel channel(engine.messenger(), QString::fromLatin1(channels::kPreferences));

    const QVariantList all = test::runTask(channel.call(QStringLiteral("getAll"))).toList();
    // Fatal, because the next check indexes the second entry.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].toMap().value(QStringLiteral("value")).typeId(), QMetaType::QVariantList)
        << "lists travel as plain lists";

    // Tries to store a value under "z", a key that was not seeded, so its absence afterwards shows
    // that no rejected value was kept.
    const auto set = [&](const QVariant &value) {
        return codeOf(channel.call(QStringLiteral("set"),
                                   QVariantMap{{QStringLiteral("key"), QStringLiteral("z")},
                                               {QStringLiteral("value"), value}}));
    };
    // A map, a list holding a number and a NaN are each refused as arguments, which reaches the
    // caller as an error code.
    EXPECT_EQ(set(QVariantMap{}), QStringLiteral("bad_arguments"));
    EXPECT_EQ(set(QVariantList{1}), QStringLiteral("bad_arguments"));
    EXPECT_EQ(set(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("bad_arguments"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("z")));

    prefs.failAllWrites();
    // A refused write is an ordinary answer of false, not an exception. codeOf would report "ok"
    // here, so the answer itself is compared.
    EXPECT_EQ(test::runTask(channel.call(QStringLiteral("clear"), QVariantMap{})), QVariant(false));
    prefs.acceptWrites();
    // Both seeded keys are still there, so the refused clear removed nothing.
    EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(TestEngine, CapturesThePlatformLogAndRegistersThePlugIns)
{
    test::TestEngine engine;
    engine.logger().log(QStringLiteral("orvat.startup"), QStringLiteral("local_restore attempt=1"));
    // The engine's logger and the host's platform log end up in the same captured list, in call
    // order, each line prefixed with its category in brackets.
    engine.host().log()->log(QStringLiteral("auth.recovery"), QStringLiteral("x"));
    EXPECT_EQ(engine.logLines(),
              (QStringList{QStringLiteral("[orvat.startup] local_restore attempt=1"),
                           QStringLiteral("[auth.recovery] x")}));
    // Filtering by category returns the bare messages, without the prefix.
    EXPECT_EQ(engine.logMessages(QStringLiteral("auth.recovery")),
              QStringList{QStringLiteral("x")});
    engine.clearLog();
    EXPECT_TRUE(engine.logLines().isEmpty());

    EXPECT_TRUE(engine.host().pluginRegistry()->hasPlugin(QStringLiteral("preferences")));
    // The engine registers no plug-in for this channel, so the call comes back as
    // "missing_plugin".
    PluginChannel webView(engine.messenger(), QString::fromLatin1(channels::kAudioPlayer));
    EXPECT_EQ(codeOf(webView.call(QStringLiteral("play"))), QStringLiteral("missing_plugin"));
}

TEST(DrainUntilIdle, FollowsAChainOfAnyDepth)
{
    int remaining = 200;
    // Each run queues the next, so at most one step is waiting at a time. A drain that handled
    // only the events present at its start would leave 199 of the 200 runs undone. The lambda
    // holds remaining and step by reference, so the chain has to end before the test returns.
    std::function<void()> step = [&] {
        if (--remaining > 0)
            QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    test::drainUntilIdle();
    EXPECT_EQ(remaining, 0);
}

namespace {

// Sleeps, asks a plug-in (answered through the event loop), sleeps again.
QCoro::Task<qint64> sleepAskSleep(Clock &clock, PluginChannel channel)
{
    co_await clock.sleep(100ms);
    auto ask = channel.call(QStringLiteral("getAll"));
    co_await ask;
    co_await clock.sleep(50ms);
    // Read after both sleeps, so it gives the virtual time at which the work ended.
    co_return std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count();
}

// Adds the fakes to the virtual clock. The clock belongs to the base class, so it is built before
// the engine and destroyed after it.
class VirtualClockFixture : public test::VirtualClockTest
{
protected:
    test::TestEngine engine;
};

} // namespace

TEST_F(VirtualClockFixture, AdvanceLetsWorkResumedThroughTheEventLoopKeepItsTime)
{
    test::TaskProbe<qint64> work(sleepAskSleep(
        clock, PluginChannel(engine.messenger(), QString::fromLatin1(channels::kPreferences))));
    // The sleeps end at 100 and 150 ms, as the plug-in call takes no virtual time. To get there,
    // advance has to stop at 100 ms and let the event loop deliver the answer. Had it jumped
    // straight to 149 ms, the second sleep would have started there and ended at 199 ms.
    advance(149ms);
    EXPECT_FALSE(work.done()) << "the second sleep started at 100 ms, after the plug-in answered";
    advance(1ms);
    ASSERT_TRUE(work.done());
    EXPECT_EQ(work.value(), 150);
}
