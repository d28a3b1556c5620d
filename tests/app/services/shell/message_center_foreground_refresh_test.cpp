// The foreground refresh of the message centre: which returns to the
// foreground reload the badge, conversations, friends and groups, and how a
// run in flight, a failure and disposal are handled.

#include "app/services/shell/message_center_foreground_refresh.h"
#include "engine/app_lifecycle.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The four reloads just write their names to a journal, which tells a test which ones started and
// in what order. The virtual clock moves when a test advances it, so the thirty-second pause can
// be checked to the millisecond.
class MessageCenterForegroundRefreshTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    AppLifecycle lifecycle;
    bool canRun = true;
    QStringList journal;
    // Set to hold that action until the test finishes it.
    std::optional<SharedTaskSource<void>> hold;
    QString holding;
    QString failing;
    // Declared last because its initializer calls make(), which needs the clock and the lifecycle
    // to be constructed.
    std::shared_ptr<MessageCenterForegroundRefreshCoordinator> coordinator = make();

    // Takes the fixture as a pointer and the name by value, so both stay in the coroutine frame
    // during the wait on hold.
    static QCoro::Task<> perform(MessageCenterForegroundRefreshTest *self, QString name)
    {
        // Written before the wait and the throw, so a held or failing action still counts as
        // started.
        self->journal.append(name);
        if (self->hold && self->holding == name)
            co_await self->hold->task();
        if (self->failing == name)
            throw std::runtime_error("reload failed");
    }

    std::shared_ptr<MessageCenterForegroundRefreshCoordinator> make()
    {
        MessageCenterForegroundRefreshCoordinator::Actions actions;
        actions.canRun = [this] { return canRun; };
        actions.badge = [this] { return perform(this, QStringLiteral("badge")); };
        actions.conversations = [this] { return perform(this, QStringLiteral("conversations")); };
        actions.friends = [this] { return perform(this, QStringLiteral("friends")); };
        actions.groups = [this] { return perform(this, QStringLiteral("groups")); };
        // The coordinator is created in the foreground, so a return needs a move away first.
        lifecycle.moveTo(AppLifecycleState::Resumed);
        return MessageCenterForegroundRefreshCoordinator::create(actions, clock, &lifecycle);
    }

    void goAwayAndBack()
    {
        lifecycle.moveTo(AppLifecycleState::Hidden);
        lifecycle.moveTo(AppLifecycleState::Resumed);
        drainEvents();
    }
    // Counts conversations and not the badge, because refreshBadge() reads the badge outside a run
    // as well.
    int runs() const { return int(journal.count(QStringLiteral("conversations"))); }
};

TEST_F(MessageCenterForegroundRefreshTest, NothingRunsUntilTheWindowComesBack)
{
    drainEvents();
    EXPECT_TRUE(journal.isEmpty());
    goAwayAndBack();
    EXPECT_EQ(journal, (QStringList{QStringLiteral("badge"), QStringLiteral("conversations"),
                                    QStringLiteral("friends"), QStringLiteral("groups")}));
}

// The limit itself is free again: 29'999 ms after the first run a return is dropped, at exactly 30
// s it reloads.
TEST_F(MessageCenterForegroundRefreshTest, ReturnsWithinThirtySecondsOfARunReloadNothing)
{
    const struct
    {
        std::chrono::milliseconds gap;
        int runs;
    } cases[] = {{10s, 1}, {29'999ms, 1}, {30s, 2}, {31s, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gap.count());
        journal.clear();
        // A new coordinator has no earlier run, so its first return reloads although the clock
        // carries on from the previous case.
        coordinator = make();
        goAwayAndBack();
        advanceClock(*clock, c.gap);
        goAwayAndBack();
        EXPECT_EQ(runs(), c.runs);
    }
}

TEST_F(MessageCenterForegroundRefreshTest, AReturnDuringARunJoinsItAndKeepsItsStartTime)
{
    hold.emplace();
    holding = QStringLiteral("friends");
    // The task starts at once and stops in friends, so the run is in flight, with conversations
    // noted, before it is awaited.
    auto first = coordinator->trigger();
    advanceClock(*clock, 20s);
    auto second = coordinator->trigger();
    EXPECT_EQ(runs(), 1);
    hold->setDone();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_FALSE(coordinator->isRunning());

    advanceClock(*clock, 9s); // 29 s after the run started
    runTask(coordinator->trigger());
    EXPECT_EQ(runs(), 1);
    // Now 30 s after the start but just 10 s after the end, so the second run shows that the pause
    // is measured from the start.
    advanceClock(*clock, 1s);
    runTask(coordinator->trigger());
    EXPECT_EQ(runs(), 2);
}

TEST_F(MessageCenterForegroundRefreshTest, ASessionOutsideTheMainShellReloadsNothingAndSetsNoTime)
{
    canRun = false;
    runTask(coordinator->trigger());
    runTask(coordinator->refreshBadge());
    EXPECT_TRUE(journal.isEmpty());
    canRun = true;
    // No time has passed since the refused trigger, so this run proves that a refusal does not
    // begin the pause.
    runTask(coordinator->trigger());
    EXPECT_EQ(runs(), 1);
}

TEST_F(MessageCenterForegroundRefreshTest, AFailingReloadLetsTheOthersFinishAndStillCounts)
{
    failing = QStringLiteral("conversations");
    runTask(coordinator->trigger());
    // The journal holds four names although conversations threw, and trigger() ended without
    // passing the error on.
    EXPECT_EQ(journal.size(), 4);
    EXPECT_FALSE(coordinator->isRunning());
    advanceClock(*clock, 10s);
    runTask(coordinator->trigger());
    EXPECT_EQ(runs(), 1);
}

TEST_F(MessageCenterForegroundRefreshTest, BadgeRefreshesShareTheOneInFlight)
{
    hold.emplace();
    holding = QStringLiteral("badge");
    auto first = coordinator->refreshBadge();
    // The first refresh is still held, so this call joins it and the badge is noted once.
    auto second = coordinator->refreshBadge();
    hold->setDone();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(journal, QStringList{QStringLiteral("badge")});
}

// Disposal closes both ways in: the change of lifecycle and the direct calls.
TEST_F(MessageCenterForegroundRefreshTest, NothingRunsAfterDispose)
{
    coordinator->dispose();
    goAwayAndBack();
    runTask(coordinator->refreshBadge());
    runTask(coordinator->trigger());
    EXPECT_TRUE(journal.isEmpty());
}

} // namespace
