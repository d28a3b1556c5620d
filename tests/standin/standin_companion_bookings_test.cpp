/*
 * Signs in demo accounts, reads their companion bookings over HTTP and decodes the pages with the
 * app's own model. One test covers which account sees bookings in which scope, the other the error
 * codes for queries that the endpoint refuses.
 */
#include "app/models/companion/companion_booking.h"
#include "standin_fixture.h"

using namespace orvat;
using namespace orvat::test;

namespace {

class StandinCompanionBookings : public StandinFixture
{};

TEST_F(StandinCompanionBookings, TheDemoAccountHasOneUpcomingTripAsBuyer)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult result =
        http->get("/api/v1/companion/bookings?scope=buyer&limit=20", session.accessToken);
    ASSERT_EQ(result.status, 200);
    const CompanionBookingPage page = CompanionBookingPage::fromJson(result.data());
    // Fatal because first() below needs a list that is not empty.
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_FALSE(page.nextCursor.has_value());
    const CompanionBooking &booking = page.items.first();
    EXPECT_EQ(booking.statusLabel(), QStringLiteral("待出行"));
    ASSERT_TRUE(booking.startAt.has_value());
    // Compared with the fixture's virtual clock, which is also the server's clock; the machine's
    // own time could give another answer.
    EXPECT_GT(booking.startAt->toMSecsSinceEpoch(), clock->epochMillis());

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
    // In order: no scope, an unknown scope, a limit below the range, and a cursor that the server
    // did not issue. They share one code, so SCOPED_TRACE names the path that failed.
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
    // A valid query without a token gets the sign-in error, not the 40001 of a bad query.
    EXPECT_EQ(http->get("/api/v1/companion/bookings?scope=buyer").code(), 40101);
}

} // namespace
