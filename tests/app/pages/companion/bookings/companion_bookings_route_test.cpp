/*
 * Builds the booking list page through the app's own route factory, once per table row, and checks
 * which scope and status group it ends up with. A missing scope becomes "buyer", and a missing
 * group or one that does not fit becomes "all". The "available" scope has no tabs.
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/bookings/companion_bookings_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// The app's route hands its query to the booking list as it came.
TEST(CompanionBookingsRoute, TheQueryReachesThePage)
{
    // Declared before the container so that it outlives it, since the container's messenger
    // override comes from this engine.
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    const struct
    {
        const char *scope; // null: none given
        const char *group;
        const char *pageScope;
        const char *pageGroup;
        bool tabs;
    } cases[] = {
        {nullptr, nullptr, "buyer", "all", true},
        {"provider", "upcoming", "provider", "upcoming", true},
        {"buyer", "nonsense", "buyer", "all", true},
        {"available", "payment", "available", "all", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope ? c.scope : "(none)");
        RouteState state;
        state.path = QStringLiteral("/companion/bookings");
        // A null leaves the parameter out of the query, which is not the same as sending it empty.
        if (c.scope)
            state.query.append({QStringLiteral("scope"), QString::fromUtf8(c.scope)});
        if (c.group)
            state.query.append({QStringLiteral("status_group"), QString::fromUtf8(c.group)});
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::companionBookings)(context, state));
        auto *bookings = qobject_cast<CompanionBookingsPage *>(page.get());
        ASSERT_NE(bookings, nullptr);
        EXPECT_EQ(bookings->scope(), QString::fromUtf8(c.pageScope));
        EXPECT_EQ(bookings->selectedGroup(), QString::fromUtf8(c.pageGroup));
        EXPECT_EQ(bookings->tabs() != nullptr, c.tabs);
        // Draining after the reset lets events the page left behind run while the container still
        // exists.
        page.reset();
        drainEvents();
    }
}

} // namespace
