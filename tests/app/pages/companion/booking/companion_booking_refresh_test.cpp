/*
 * Checks when an open booking reloads itself. A pure predicate decides from a set of facts whether
 * a tick may reload, and a ticker asks for those facts again at each interval of the clock it was
 * given. The virtual clock lets the test step through the interval without waiting.
 */
#include "app/pages/companion/booking/companion_booking_refresh.h"
#include "framework/async/virtual_clock.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(CompanionBookingRefreshTest, TickIsDueOnlyForAVisibleSettledUnfinishedBooking)
{
    // Filled by position: the three facts that must hold come first, then the four that must not,
    // so a reordered struct changes their meaning.
    const CompanionRefreshFacts due{true, true, true, false, false, false, false};
    EXPECT_TRUE(companionRefreshTickDue(due));

    struct Case
    {
        const char *name;
        void (*spoil)(CompanionRefreshFacts &);
    };
    const Case cases[]{
        {"window not active", [](CompanionRefreshFacts &f) { f.appResumed = false; }},
        {"covered by another page", [](CompanionRefreshFacts &f) { f.topRoute = false; }},
        {"nothing loaded yet", [](CompanionRefreshFacts &f) { f.bookingLoaded = false; }},
        {"already reloading", [](CompanionRefreshFacts &f) { f.bookingLoading = true; }},
        {"load failed", [](CompanionRefreshFacts &f) { f.bookingFailed = true; }},
        {"runner busy", [](CompanionRefreshFacts &f) { f.runnerBusy = true; }},
        {"terminal order", [](CompanionRefreshFacts &f) { f.terminal = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so exactly one fact is wrong at a time.
        auto facts = due;
        c.spoil(facts);
        EXPECT_FALSE(companionRefreshTickDue(facts));
    }
}

TEST(CompanionBookingRefreshTest, TickerReloadsEveryFifteenSecondsWhileDue)
{
    auto clock = std::make_shared<VirtualClock>();
    CompanionRefreshFacts facts{true, true, true, false, false, false, false};
    int reloads = 0;
    {
        // Both callbacks capture by reference, so changes made to facts below reach the next tick.
        CompanionRefreshTicker ticker(
            clock, [&] { return facts; }, [&] { ++reloads; });
        // 14,999 ms plus the 1 ms below make exactly 15 s, which pins the edge from both sides.
        clock->advance(std::chrono::milliseconds(14'999));
        EXPECT_EQ(reloads, 0);
        clock->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(reloads, 1);

        facts.runnerBusy = true; // a busy runner skips the tick, the timer goes on
        clock->advance(std::chrono::seconds(15));
        EXPECT_EQ(reloads, 1);
        facts.runnerBusy = false;
        clock->advance(std::chrono::seconds(15));
        EXPECT_EQ(reloads, 2);

        facts.terminal = true;
        clock->advance(std::chrono::seconds(60));
        EXPECT_EQ(reloads, 2);
    }
    // Gone with the page: no further ticks.
    EXPECT_EQ(clock->pendingTimers(), 0);
    // Makes a reload due again; otherwise the unchanged count would prove nothing about the
    // destroyed ticker.
    facts.terminal = false;
    clock->advance(std::chrono::seconds(60));
    EXPECT_EQ(reloads, 2);
}

} // namespace
} // namespace orvat
