/*
 * Calls the route table's own page factory with a hand-made route state for each query in a table,
 * then checks which form comes out and in which mode it starts.
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/demand/companion_direct_demand_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// "/companion/demands/new" is the direct demand form in its three modes,
// unless the query asks for the older buyer-priced form.
TEST(CompanionDirectDemandRoute, TheQueryPicksTheFormAndItsMode)
{
    // Declared before the container because the override reads its messenger. Locals are destroyed
    // in reverse order, so the container goes first.
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    const struct
    {
        const char *key; // null: no query
        const char *value;
        // False means the cast to the direct demand page must fail; the row's mode is then not
        // compared.
        bool directDemand;
        CompanionDemandMode mode;
    } cases[] = {
        {nullptr, nullptr, true, CompanionDemandMode::New},
        {"booking_id", "7", true, CompanionDemandMode::Revise},
        {"requote_booking_id", "7", true, CompanionDemandMode::Republish},
        {"legacy_rule", "false", true, CompanionDemandMode::New},
        {"legacy_rule", "true", false, CompanionDemandMode::New},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(none)");
        RouteState state;
        state.path = QStringLiteral("/companion/demands/new");
        if (c.key)
            state.query.append({QString::fromUtf8(c.key), QString::fromUtf8(c.value)});
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::companionDemandsNew)(context, state));
        auto *demand = qobject_cast<CompanionDirectDemandPage *>(page.get());
        EXPECT_EQ(demand != nullptr, c.directDemand);
        if (demand) {
            EXPECT_EQ(demand->mode(), c.mode);
        }
        // The page is destroyed while the container it was built with still exists. Draining
        // events afterwards lets work it left queued run within this row, not during the next one.
        page.reset();
        drainEvents();
    }
}

} // namespace
