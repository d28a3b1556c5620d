#include "app/models/companion/companion_booking.h"
#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;

namespace {

class StandinCompanionBookings : public StandinFixture
{
};

TEST_F(StandinCompanionBookings, TheHomeCardsModelReadsTheDemoAccountsOrders)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult result =
        http->get("/api/v1/companion/bookings?scope=buyer&limit=20", session.accessToken);
    ASSERT_EQ(result.status, 200);
    const CompanionBookingPage page = CompanionBookingPage::fromJson(result.data());
    // The assertion must come first, because first() below needs a list that is not empty.
    ASSERT_GT(page.items.size(), 1);
    // No cursor means that a page of 20 held all the orders.
    EXPECT_FALSE(page.nextCursor.has_value());
    // The newest order, which the home card shows, still waits for a service person.
    EXPECT_EQ(page.items.first().statusLabel(), QStringLiteral("等待人员接单"));
    // Without this flag the loop would pass even if no order carried the label it looks for.
    bool upcoming = false;
    for (const CompanionBooking &booking : page.items) {
        if (booking.statusLabel() != QStringLiteral("待出行"))
            continue;
        upcoming = true;
        // The optional is asserted before it is dereferenced on the next line.
        ASSERT_TRUE(booking.startAt.has_value());
        EXPECT_GT(booking.startAt->toMSecsSinceEpoch(), clock->epochMillis());
    }
    EXPECT_TRUE(upcoming);

    // The same account serves nobody, and others have booked nothing.
    const HttpResult provider =
        http->get("/api/v1/companion/bookings?scope=provider", session.accessToken);
    ASSERT_EQ(provider.status, 200);
    EXPECT_TRUE(CompanionBookingPage::fromJson(provider.data()).items.isEmpty());
    const SignedIn newcomer = signIn(kNewcomerPhone);
    const HttpResult none =
        http->get("/api/v1/companion/bookings?scope=buyer", newcomer.accessToken);
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(CompanionBookingPage::fromJson(none.data()).items.isEmpty());
}

TEST_F(StandinCompanionBookings, RefusesWhatItCannotAnswer)
{
    const SignedIn session = signIn(kCompletePhone);
    struct Case
    {
        const char *path;
        long long code;
    };
    // In turn: no scope, an unknown scope, a limit of zero and a cursor the list never gave out.
    const Case cases[] = {
        {"/api/v1/companion/bookings", 40001},
        {"/api/v1/companion/bookings?scope=seller", 40001},
        {"/api/v1/companion/bookings?scope=buyer&limit=0", 40001},
        {"/api/v1/companion/bookings?scope=buyer&cursor=made-up", 40001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(http->get(QString::fromLatin1(c.path), session.accessToken).code(), c.code);
    }
    // The scope is valid here, so only the missing token can cause the refusal.
    EXPECT_EQ(http->get("/api/v1/companion/bookings?scope=buyer").code(), 40101);
}

} // namespace
