/*
 * Wraps a label in an EnvironmentDiagnosticTrigger and checks which taps turn
 * environmentBadgeProvider on. The trigger lives in a real ProviderScope window whose
 * clockProvider is the fixture's virtual clock, so advance() decides how far apart the taps are.
 * Taps arrive as mouse events sent to the window, as key clicks or as the accessible press action,
 * and results are read back through the provider and tapCount(). The window has to be exposed and
 * active before a test body runs, because focus and key input depend on it.
 */
#include "app/components/diagnostics/environment_diagnostic_trigger.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class DiagnosticTriggerTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        // The clock is a fixture member, so the shared_ptr gets a deleter that does nothing; the
        // default one would delete an object that was never allocated on its own.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(&clock, [](Clock *) {}))});
        scope->resize(360, 120);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        label = new QLabel(QStringLiteral("关于 Sorvane"));
        label->setContentsMargins(16, 14, 16, 14);
        trigger = new EnvironmentDiagnosticTrigger(label);
        layout->addWidget(trigger);
        layout->addStretch();
        scope->setChild(column);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        scope->activateWindow();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a
        // window that cannot take focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(scope.get()));
    }

    bool badgeEnabled() { return scope->container().read(environmentBadgeProvider); }

    // A click on the row's text, as a user's would land.
    void clickRow()
    {
        // The event goes to the window, not to the trigger, so Qt's own hit testing has to find
        // the row. mapTo() needs the scope to be an ancestor of the label.
        const QPoint at = label->mapTo(scope.get(), label->rect().center());
        QTest::mouseClick(scope->windowHandle(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<ProviderScope> scope;
    QLabel *label = nullptr;
    EnvironmentDiagnosticTrigger *trigger = nullptr;
};

TEST_F(DiagnosticTriggerTest, FiveTapsWithinThreeSecondsOfTheFirstEnableTheBadge)
{
    struct Case
    {
        const char *name;
        // One entry per tap, waited out before that tap; the first is 0ms because nothing precedes
        // it.
        std::vector<std::chrono::milliseconds> pausesBeforeTaps;
        bool enabled;
        int countAfter;
    };
    // The window runs from the first tap and includes its end: 1000 + 1000 + 500 + 500 is 3000 ms
    // and still counts, 3001 ms does not. A tap that comes too late becomes the first of a new
    // count, hence countAfter 1. In the 3500ms case the five taps that count span only 400 ms.
    // Enabling the badge puts the count back to 0.
    const Case cases[] = {
        {"five quick taps", {0ms, 200ms, 200ms, 200ms, 200ms}, true, 0},
        {"four taps, a pause of four seconds, one more",
         {0ms, 200ms, 200ms, 200ms, 4000ms},
         false,
         1},
        {"the fifth exactly three seconds after the first",
         {0ms, 1000ms, 1000ms, 500ms, 500ms},
         true,
         0},
        {"the fifth just after three seconds", {0ms, 1000ms, 1000ms, 500ms, 501ms}, false, 1},
        {"a late tap starts a new count", {0ms, 3500ms, 100ms, 100ms, 100ms, 100ms}, true, 0},
        {"four taps only", {0ms, 100ms, 100ms, 100ms}, false, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one container and one trigger, so a badge enabled by an earlier case
        // must be switched off first.
        scope->container().read(environmentBadgeProvider.notifier()).hide();
        advance(10s); // whatever the last case left running has run out
        for (const auto pause : c.pausesBeforeTaps) {
            advance(pause);
            clickRow();
        }
        EXPECT_EQ(badgeEnabled(), c.enabled);
        EXPECT_EQ(trigger->tapCount(), c.countAfter);
    }
}

TEST_F(DiagnosticTriggerTest, CountsOnMonotonicTimeAndFromTheKeyboard)
{
    trigger->clearFocus(); // the window gave it focus on activation; now Tab brings it back
    trigger->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(trigger->hasFocus());
    // Return and Space take turns, two of each. After four rounds the wall clock stands about four
    // hours back while monotonic time has moved on 400 ms, so the fifth tap is in time only if
    // wall time is ignored.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(trigger, i % 2 ? Qt::Key_Space : Qt::Key_Return);
        // The user sets the wall clock back an hour between taps.
        clock.setWallMicros(clock.epochMicros() - 3'600'000'000);
        advance(100ms);
    }
    EXPECT_FALSE(badgeEnabled());
    // The keypad's Enter is a different key code from Return, so it gets its own check as the
    // fifth tap.
    QTest::keyClick(trigger, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(badgeEnabled());

    EXPECT_TRUE(trigger->hasFocus());
    test::saveSnapshots(*scope, QStringLiteral("diagnostic_trigger_focused"));
}

TEST_F(DiagnosticTriggerTest, APressThatLeavesTheRowIsNoTap)
{
    const QPoint inside = label->mapTo(scope.get(), label->rect().center());
    QTest::mousePress(scope->windowHandle(), Qt::LeftButton, {}, inside);
    // Only y changes: the stretch under the trigger takes up the rest of the 120-pixel window, and
    // 110 falls there, below the row.
    QTest::mouseMove(scope->windowHandle(), QPoint(inside.x(), 110));
    QTest::mouseRelease(scope->windowHandle(), Qt::LeftButton, {}, QPoint(inside.x(), 110));
    EXPECT_EQ(trigger->tapCount(), 0);
}

TEST_F(DiagnosticTriggerTest, AssistiveTechnologyHearsTheRowAsItReadsNowAndCanTapIt)
{
    // The about page's version row: the value is read after the row is built.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("当前版本")));
    auto *value = new QLabel(QStringLiteral("读取中…"));
    layout->addWidget(value);
    // This trigger is in no layout. Its parent puts it under the ProviderScope and deletes it, and
    // a child added to a window already on screen stays hidden until show() is called.
    auto *versionTrigger = new EnvironmentDiagnosticTrigger(row, scope->child());
    versionTrigger->show();

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(versionTrigger);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // The name joins the texts of both labels with a space. The same interface is asked again
    // after setText(), so a name stored at construction would fail the next check.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("当前版本 读取中…"));
    value->setText(QStringLiteral("1.0.3 (1)"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("当前版本 1.0.3 (1)"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(trigger)->text(QAccessible::Name),
              QStringLiteral("关于 Sorvane"));

    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(versionTrigger->tapCount(), 1) << "a press is a tap";
}

} // namespace
} // namespace orvat
