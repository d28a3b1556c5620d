#include "app/stores/companion/pending_companion_destination.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

class PendingCompanionDestinationTest : public test::VirtualClockTest
{
protected:
    PendingCompanionDestination kept{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
};

TEST_F(PendingCompanionDestinationTest, KeepsOnlyCompanionLocationsWithTheirQuery)
{
    for (const char *other : {"/home", "/companionship", "/api/v1/companion/status", "nope"}) {
        kept.remember(other, "7");
        EXPECT_EQ(kept.peek("7"), std::nullopt) << other;
    }
    kept.remember("/companion/bookings?scope=provider", " 7 ");
    EXPECT_EQ(kept.peek("7"), "/companion/bookings?scope=provider");
    kept.remember("/companion", "7");
    EXPECT_EQ(kept.peek("7"), "/companion") << "the newest one wins";
}

TEST_F(PendingCompanionDestinationTest, IsOfferedToItsAccountForThirtyMinutes)
{
    kept.remember("/companion/bookings", "7");
    advance(30min);
    EXPECT_EQ(kept.peek("7"), "/companion/bookings");
    advance(1ms);
    EXPECT_EQ(kept.peek("7"), std::nullopt);

    kept.remember("/companion/bookings", "7");
    EXPECT_EQ(kept.peek("8"), std::nullopt) << "another account makes it go";
    EXPECT_EQ(kept.peek("7"), std::nullopt);

    kept.remember("/companion/bookings", "");
    EXPECT_EQ(kept.peek("8"), "/companion/bookings") << "kept while signed out: for whoever";
    kept.clear();
    EXPECT_EQ(kept.peek("8"), std::nullopt);
}

} // namespace
