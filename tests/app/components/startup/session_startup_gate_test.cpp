/*
 * Tests the gate's retry rules with a scripted loader in place of a real restore. The script
 * decides how each attempt ends and counts attempts and resets, while the virtual clock decides
 * when a pause is over. A round is up to three attempts, at 0, 500 and 1500 ms; after the third
 * failure the gate waits for a click or a return to the foreground. The reset button needs both a
 * format failure and a reset action.
 */
#include "app/components/startup/session_startup_gate.h"
#include "app/core/errors/format_exception.h"
#include "engine/app_lifecycle.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The two failures differ only in exception type, which is what the gate goes by when deciding
// whether the stored session is unreadable.
enum class Outcome { succeed, fail, failFormat };

// The attempts a loader makes, by outcome in order; the last repeats.
struct Script
{
    QList<Outcome> outcomes;
    int attempts = 0;
    int resets = 0;
    bool resetFails = false;
};

// An index past the end takes the last outcome, so {fail} fails every attempt. The list must not
// be empty, because last() is evaluated on each call.
QCoro::Task<QWidget *> scriptedLoad(Script *script)
{
    const Outcome outcome = script->outcomes.value(script->attempts, script->outcomes.last());
    ++script->attempts;
    if (outcome == Outcome::fail)
        throw std::runtime_error("no network");
    if (outcome == Outcome::failFormat)
        throw FormatException(QStringLiteral("Unsupported session snapshot"));
    co_return new QLabel(QStringLiteral("loaded"));
}

QCoro::Task<> scriptedReset(Script *script)
{
    ++script->resets;
    if (script->resetFails)
        throw std::runtime_error("keychain locked");
    // Mimics a cleared session: the attempt count keeps rising, but with one entry left every
    // later load succeeds. A failing reset throws before this line and leaves the outcomes as they
    // were.
    script->outcomes = {Outcome::succeed};
    co_return;
}

class SessionStartupGateTest : public ::testing::Test
{
protected:
    // Without withReset the reset callback stays empty, which the gate takes as having no reset to
    // offer.
    std::unique_ptr<SessionStartupGate> start(bool withReset = false)
    {
        SessionStartupGate::Options options;
        options.loader = [this] { return scriptedLoad(&script); };
        options.failureText = QStringLiteral("暂时无法确认登录或协议状态，请联网后重试");
        if (withReset)
            options.reset = [this] { return scriptedReset(&script); };
        options.lifecycle = &lifecycle;
        options.clock = clock;
        options.logger = engine.logger();
        return std::make_unique<SessionStartupGate>(std::move(options));
    }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    QPushButton *button(SessionStartupGate &gate, const char *name)
    {
        drainEvents();
        auto *b = gate.findChild<QPushButton *>(QLatin1String(name));
        return b && !b->isHidden() ? b : nullptr;
    }
    QStringList startupLog() const { return engine.logMessages(QStringLiteral("orvat.startup")); }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    AppLifecycle lifecycle;
    Script script;
};

} // namespace

TEST_F(SessionStartupGateTest, RetriesTwiceWithGrowingPausesThenShowsTheTree)
{
    script.outcomes = {Outcome::fail, Outcome::fail, Outcome::succeed};
    auto gate = start();
    // The first attempt runs as the gate is created, before the clock has moved.
    EXPECT_EQ(script.attempts, 1);
    // Stepping to 1 ms before each pause ends, then over it, pins the pauses to exactly 500 and
    // 1000 ms.
    advance(499ms);
    EXPECT_EQ(script.attempts, 1);
    advance(1ms);
    EXPECT_EQ(script.attempts, 2);
    advance(999ms);
    EXPECT_EQ(script.attempts, 2);
    EXPECT_FALSE(gate->loadedTree());
    advance(1ms);
    ASSERT_TRUE(gate->loadedTree());
    EXPECT_EQ(qobject_cast<QLabel *>(gate->loadedTree())->text(), QStringLiteral("loaded"));
    // Elapsed time is 0 because it is measured within an attempt and leaves out the pauses; the
    // scripted loads take no virtual time.
    EXPECT_EQ(startupLog(), QStringList({"local_restore attempt=1 elapsed_ms=0 outcome=failure",
                                         "local_restore attempt=2 elapsed_ms=0 outcome=failure",
                                         "local_restore attempt=3 elapsed_ms=0 outcome=success"}));

    // Loaded for good: coming back to the foreground loads nothing.
    lifecycle.moveTo(AppLifecycleState::Resumed);
    advance(5s);
    EXPECT_EQ(script.attempts, 3);
}

TEST_F(SessionStartupGateTest, AfterThreeFailuresOffersARetryAndTriesAgainOnResume)
{
    script.outcomes = {Outcome::fail};
    auto gate = start(/*withReset=*/true);
    advance(2s);
    EXPECT_EQ(script.attempts, 3);
    EXPECT_TRUE(gate->hasFailed());
    auto *text = gate->findChild<QLabel *>(QStringLiteral("failure_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("暂时无法确认登录或协议状态，请联网后重试"));
    ASSERT_TRUE(button(*gate, "retry"));
    EXPECT_FALSE(button(*gate, "reset")) << "no format error: no sign-in again";

    // Resuming after a failure starts a whole new round with its own pauses, hence 3 more attempts
    // and not just one.
    lifecycle.moveTo(AppLifecycleState::Resumed);
    advance(2s);
    EXPECT_EQ(script.attempts, 6);
    // Leaves the foreground first, so the seventh attempt can only come from the click.
    lifecycle.moveTo(AppLifecycleState::Hidden);
    script.outcomes = {Outcome::succeed};
    button(*gate, "retry")->click();
    EXPECT_EQ(script.attempts, 7);
    EXPECT_TRUE(gate->loadedTree());
}

TEST_F(SessionStartupGateTest, AnUnreadableStoredSessionOffersToSignInAgain)
{
    script.outcomes = {Outcome::failFormat};
    auto gate = start(/*withReset=*/true);
    advance(2s);
    ASSERT_TRUE(gate->invalidSession());
    ASSERT_TRUE(button(*gate, "retry"));
    ASSERT_TRUE(button(*gate, "reset"));
    EXPECT_EQ(button(*gate, "reset")->text(), QStringLiteral("重新登录"));

    // A reset that throws must not lead to a load: the gate stays failed and the user can press
    // again.
    script.resetFails = true;
    button(*gate, "reset")->click();
    EXPECT_EQ(script.resets, 1);
    EXPECT_TRUE(gate->hasFailed());
    ASSERT_TRUE(button(*gate, "reset")) << "a failed reset keeps both buttons";

    script.resetFails = false;
    button(*gate, "reset")->click();
    EXPECT_EQ(script.resets, 2);
    EXPECT_TRUE(gate->loadedTree());

    // The same failure without a reset action offers only the retry.
    Script other{{Outcome::failFormat}};
    SessionStartupGate::Options options;
    options.loader = [&other] { return scriptedLoad(&other); };
    options.failureText = QStringLiteral("协议文件校验失败，请重试");
    options.clock = clock;
    SessionStartupGate plain(std::move(options));
    advance(2s);
    EXPECT_TRUE(button(plain, "retry"));
    EXPECT_FALSE(button(plain, "reset"));
}

TEST_F(SessionStartupGateTest, ResumingWhileLoadingChangesNothing)
{
    script.outcomes = {Outcome::fail, Outcome::succeed};
    auto gate = start();
    // The first attempt has already failed, so loading includes the pause before the next one; a
    // resume must neither shorten that pause nor start a second round beside it.
    EXPECT_TRUE(gate->isLoading());
    lifecycle.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(script.attempts, 1);
    advance(500ms);
    EXPECT_EQ(script.attempts, 2);
    EXPECT_TRUE(gate->loadedTree());
}
