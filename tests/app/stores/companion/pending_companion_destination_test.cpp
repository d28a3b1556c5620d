/*
 * Exercises the single companion location that is kept until a session can use it. remember()
 * filters the location and notes its owner and time, and peek() returns it only to a fitting
 * identity within the time limit. The tests cover the filter, replacement, expiry and ownership in
 * turn, with a virtual clock supplying the passage of time.
 */
#include "app/stores/companion/pending_companion_destination.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

const SessionIdentity seven{3, QStringLiteral("7")};

class PendingCompanionDestinationTest : public test::VirtualClockTest
{
protected:
    // Borrows the fixture's clock without owning it. The clock belongs to the base class, so it is
    // destroyed after this member.
    PendingCompanionDestination kept{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
};

TEST_F(PendingCompanionDestinationTest, KeepsOnlyPlainCompanionLocationsWithTheirQuery)
{
    struct Case
    {
        const char *location;
        std::optional<QString> kept;
    };
    // A kept location retains its query and its percent-encoding but loses its fragment, so
    // b%201?tab=x#frag ends at tab=x. The prefix must end at a segment boundary, which rules out
    // /companionship, and a scheme or host rules a location out even when its path would fit.
    const Case cases[] = {
        {"/companion", "/companion"},
        {"/companion/bookings?scope=provider", "/companion/bookings?scope=provider"},
        {"/companion/bookings/b%201?tab=x#frag", "/companion/bookings/b%201?tab=x"},
        {"/home", std::nullopt},
        {"/companionship", std::nullopt},
        {"/api/v1/companion/status", std::nullopt},
        {"nope", std::nullopt},
        {"https://example.com/companion/bookings", std::nullopt},
        {"//example.com/companion/bookings", std::nullopt},
        {"sorvane:/companion/bookings", std::nullopt},
        // Prefixed like a companion path only until the dots are resolved.
        {"/companion/../home", std::nullopt},
        {"/companion/./bookings", std::nullopt},
        {"/companion/%2E%2E/home", std::nullopt},
        {"/companion/.%2e/home", std::nullopt},
        {"/companion/bookings/..%2F..%2Fhome", std::nullopt},
        {"/companion//bookings", std::nullopt},
        {"/companion%2F..%2Fhome", std::nullopt},
    };
    for (const Case &c : cases) {
        // A refused location leaves the kept one in place, so without this the previous case's
        // value would show up where nullopt is expected.
        kept.clear();
        kept.remember(c.location, seven);
        EXPECT_EQ(kept.peek(seven), c.kept) << c.location;
    }
}

TEST_F(PendingCompanionDestinationTest, TheNewestLocationReplacesTheKeptOne)
{
    kept.remember("/companion/bookings", seven);
    kept.remember("/home", seven);
    EXPECT_EQ(kept.peek(seven), "/companion/bookings") << "an ignored one leaves it";
    kept.remember("/companion", seven);
    EXPECT_EQ(kept.peek(seven), "/companion");
}

TEST_F(PendingCompanionDestinationTest, IsOfferedToItsSessionForThirtyMinutes)
{
    kept.remember("/companion/bookings", seven);
    // The limit is inclusive: at exactly 30 minutes the location is still offered, and one
    // millisecond later it is gone.
    advance(30min);
    EXPECT_EQ(kept.peek(seven), "/companion/bookings");
    EXPECT_EQ(kept.peek(seven), "/companion/bookings") << "a peek does not consume it";
    advance(1ms);
    EXPECT_EQ(kept.peek(seven), std::nullopt);
    // Remembering again starts a new period, even after the earlier one ran out.
    kept.remember("/companion/bookings", seven);
    advance(31min);
    EXPECT_EQ(kept.peek(seven), std::nullopt);
}

TEST_F(PendingCompanionDestinationTest, AnotherIdentityClearsIt)
{
    const SessionIdentity others[] = {
        {3, QStringLiteral("8")},
        {4, QStringLiteral("7")}, // the same user signed in again
        {3, std::nullopt},
    };
    for (const SessionIdentity &other : others) {
        // Remembered anew in each round, because the mismatched peek of the round before emptied
        // it.
        kept.remember("/companion/bookings", seven);
        EXPECT_EQ(kept.peek(other), std::nullopt) << other.generation;
        EXPECT_EQ(kept.peek(seven), std::nullopt) << "cleared, not only hidden";
    }
}

TEST_F(PendingCompanionDestinationTest, KeptWithoutOwnerWaitsForWhoeverSignsIn)
{
    kept.remember("/companion/bookings", std::nullopt);
    // With no owner recorded, the location is not tied to a generation or user, so an identity
    // that never appeared before can read it.
    EXPECT_EQ(kept.peek(SessionIdentity{9, QStringLiteral("8")}), "/companion/bookings");
    kept.clear();
    EXPECT_EQ(kept.peek(SessionIdentity{9, QStringLiteral("8")}), std::nullopt);
}

} // namespace
