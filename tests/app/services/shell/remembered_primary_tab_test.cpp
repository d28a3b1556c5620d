/*
 * Checks that a tab selection is kept in the display cache and read back by a later run. An
 * earlier run stores a value and is disposed, then a fresh cache restores it; two tests step in
 * while that read is pending and expect nothing back.
 */
#include "app/services/shell/remembered_primary_tab.h"
#include "tests/app/services/offline/display_cache_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString scope = QStringLiteral("discover.tabs");

class RememberedPrimaryTabTest : public DisplayCacheTest
{
protected:
    // Stores `value` in one run; the next run starts with nothing in memory.
    std::shared_ptr<PrimaryPageCache> storedThenRestarted(const QString &value)
    {
        auto earlier = run();
        RememberedPrimaryTab tab(earlier, scope);
        runTask(tab.select(value));
        // The write is given time to finish before its cache is disposed.
        settle();
        earlier->dispose();
        return run();
    }
};

TEST_F(RememberedPrimaryTabTest, TheLastSelectionComesBackAfterARestart)
{
    auto cache = storedThenRestarted("following");
    RememberedPrimaryTab tab(cache, scope);
    EXPECT_EQ(tab.key(), "selection.discover.tabs");
    EXPECT_EQ(runTask(tab.restore()), "following");
}

TEST_F(RememberedPrimaryTabTest, ASelectionDuringTheReadWins)
{
    auto cache = storedThenRestarted("following");
    RememberedPrimaryTab tab(cache, scope);
    TaskProbe<std::optional<QString>> restoring(tab.restore());
    ASSERT_FALSE(restoring.done()) << "the stored copy is read from the secure store first";
    // Reports a selection while the read is pending; the older stored value must not replace it,
    // so restore() yields nullopt.
    tab.touched();
    settle();
    ASSERT_TRUE(restoring.done());
    EXPECT_EQ(restoring.value(), std::nullopt);
}

TEST_F(RememberedPrimaryTabTest, AnAccountSwitchDuringTheReadYieldsNothing)
{
    auto cache = storedThenRestarted("following");
    RememberedPrimaryTab tab(cache, scope);
    TaskProbe<std::optional<QString>> restoring(tab.restore());
    // The stored tab belongs to the previous account, so the pending read must not deliver it to
    // account 43.
    cache->configure(QStringLiteral("43"), 1);
    settle();
    ASSERT_TRUE(restoring.done());
    EXPECT_EQ(restoring.value(), std::nullopt);
}

} // namespace
