/*
 * Checks how refresh requests for the primary tabs are counted, under a clock the test moves by
 * hand. An accepted request raises its tab's revision by one, and a refused one leaves it as it
 * was. The steps share one store, so their order and waits matter.
 */
#include "app/core/platform/platform_providers.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

class PrimaryTabRefreshTest : public test::VirtualClockTest
{
protected:
    PrimaryTabRefresh &store() { return container.read(primaryTabRefreshProvider.notifier()); }
    PrimaryTabRevisions revisions() { return container.read(primaryTabRefreshProvider); }

    // The pointer to the fixture's clock has an empty owner, so the container uses the clock but
    // doesn't delete it.
    ProviderContainer container{{clockProvider.overrideWithValue(
        std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock))}};
};

TEST_F(PrimaryTabRefreshTest, OnlyTheFourContentTabsTakeRequests)
{
    for (int tab : {-1, 3, 5})
        store().requestRefresh(tab);
    EXPECT_TRUE(revisions().isEmpty());

    for (int tab : {0, 1, 2, 4})
        store().requestRefresh(tab);
    EXPECT_EQ(revisions(), (PrimaryTabRevisions{{0, 1}, {1, 1}, {2, 1}, {4, 1}}));
}

TEST_F(PrimaryTabRefreshTest, ForegroundRequestsAreSpacedBackgroundOnesNever)
{
    struct Step
    {
        std::chrono::milliseconds wait;
        RefreshOrigin origin;
        qint64 revision; // tab 0's revision afterwards
        bool background;
    };
    // In running time: 0 ms is accepted, 499 refused, two background requests at 499 accepted, 599
    // refused as 100 ms after them, and 1099 accepted as 600 ms after them.
    const Step steps[] = {
        {0ms, RefreshOrigin::Foreground, 1, false},
        {499ms, RefreshOrigin::Foreground, 1, false}, // a double tap
        {0ms, RefreshOrigin::Background, 2, true},
        {0ms, RefreshOrigin::Background, 3, true},
        {100ms, RefreshOrigin::Foreground, 3, true}, // within 500 ms of the last request
        {500ms, RefreshOrigin::Foreground, 4, false},
    };
    int n = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(n++);
        advance(step.wait);
        store().requestRefresh(0, step.origin);
        EXPECT_EQ(revisions().value(0), step.revision);
        EXPECT_EQ(store().isBackground(0, step.revision), step.background);
    }
    // Revision 3 counted as background while it was current; the foreground revision 4 ended that.
    EXPECT_FALSE(store().isBackground(0, 3)) << "only the newest background revision counts";
}

} // namespace
