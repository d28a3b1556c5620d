/*
 * Runs SessionStartupGate over the real restoreSession and clearStoredSession, with an engine
 * whose stores can be seeded or made to fail. It separates two failures that look alike to the
 * user: a stored session that cannot be understood, which may be replaced by signing in again, and
 * a store that cannot be read, which must leave the session alone. Time moves only through the
 * virtual clock, so the pauses between attempts cost no real waiting.
 */
#include "app/components/startup/session_startup_gate.h"
#include "app/services/auth/session_startup.h"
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

const QString kBase = QStringLiteral("https://api.example.test/api/v1");

// The signed-in start-up gate over the session restore, as the start-up
// sequence builds it: the loaded tree names the restored user.
class SessionRestoreGateTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    AppLifecycle lifecycle;
    int restores = 0;

    // A static coroutine taking the fixture as a parameter keeps that pointer in its own frame, so
    // it does not depend on the lambda that started it.
    static QCoro::Task<QWidget *> restoreInto(SessionRestoreGateTest *test)
    {
        ++test->restores;
        const RestoredSession restored = co_await restoreSession(
            SecureStore(test->engine.messenger()), Preferences(test->engine.messenger()), kBase);
        co_return new QLabel(restored.tokens ? restored.tokens->userId
                                             : QStringLiteral("signed out"));
    }

    // The gate holds the address of the lifecycle and callbacks that capture the fixture, so it
    // must be destroyed first; a local pointer in the test body ensures that.
    std::unique_ptr<SessionStartupGate> start()
    {
        SessionStartupGate::Options options;
        options.loader = [this] { return restoreInto(this); };
        options.reset = [this] {
            return clearStoredSession(SecureStore(engine.messenger()), kBase);
        };
        options.failureText = QStringLiteral("暂时无法确认登录或协议状态，请联网后重试");
        options.lifecycle = &lifecycle;
        options.clock = clock;
        options.logger = engine.logger();
        return std::make_unique<SessionStartupGate>(std::move(options));
    }
    // Answers null for a missing button and for a hidden one. It asks isHidden because the gate is
    // never shown here, and isVisible would be false for every child.
    QPushButton *button(SessionStartupGate &gate, const char *name)
    {
        drainEvents();
        auto *b = gate.findChild<QPushButton *>(QLatin1String(name));
        return b && !b->isHidden() ? b : nullptr;
    }
    QString loaded(SessionStartupGate &gate)
    {
        auto *label = qobject_cast<QLabel *>(gate.loadedTree());
        return label ? label->text() : QString();
    }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // Lets the attempt under way reach the keychain and come back.
    bool waitFor(SessionStartupGate &gate)
    {
        // Advancing by 0 ms lets pending work run without ending a retry pause; the limit of 50
        // turns makes a stuck load fail instead of hanging.
        for (int turn = 0; turn < 50 && !gate.loadedTree(); ++turn)
            advance(0ms);
        return gate.loadedTree() != nullptr;
    }
};

} // namespace

TEST_F(SessionRestoreGateTest, AnUnreadableSessionOffersToSignInAgain)
{
    engine.preferences().seed("orvat_install_marker_v1", true);
    engine.secureStore().seed(QStringLiteral("orvat_session_v1"),
                              QStringLiteral(R"({"version":2,"access_token":"a"})"));
    auto gate = start();
    // Covers both pauses, 500 ms and then 1000 ms, so all three attempts have been made.
    advance(1500ms);
    EXPECT_EQ(restores, 3);
    ASSERT_TRUE(gate->hasFailed());
    ASSERT_TRUE(button(*gate, "retry"));
    QPushButton *reset = button(*gate, "reset");
    ASSERT_TRUE(reset);

    reset->click();
    ASSERT_TRUE(waitFor(*gate));
    EXPECT_EQ(loaded(*gate), QStringLiteral("signed out"));
    // Resetting leaves a signed-out record in place of the unreadable one, and the load that
    // follows reads it as no user.
    EXPECT_EQ(engine.secureStore().value(QStringLiteral("orvat_session_v1")),
              QStringLiteral(R"({"version":1,"signed_out":true})"));
}

TEST_F(SessionRestoreGateTest, AKeychainFailureIsRetriedNeverSignedOut)
{
    engine.preferences().seed("orvat_install_marker_v1", true);
    const QString session = QStringLiteral(
        R"({"version":1,"environment_scope":"prod|https://api.example.test/api/v1",)"
        R"("access_token":"a1","refresh_token":"r1","next_step":"entry_home","user_id":"42"})");
    engine.secureStore().seed(QStringLiteral("orvat_session_v1"), session);
    // One failing read for each of the three attempts; later reads succeed again.
    for (int i = 0; i < 3; ++i)
        engine.secureStore().failNextRead();
    auto gate = start();
    advance(1500ms);
    ASSERT_TRUE(gate->hasFailed());
    EXPECT_TRUE(button(*gate, "retry"));
    EXPECT_FALSE(button(*gate, "reset")) << "a locked keychain is no reason to sign out";
    EXPECT_EQ(engine.secureStore().value(QStringLiteral("orvat_session_v1")), session);

    // Coming to the foreground starts a new attempt without a click, and the untouched session now
    // yields its user.
    lifecycle.moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitFor(*gate));
    EXPECT_EQ(loaded(*gate), QStringLiteral("42"));
}
