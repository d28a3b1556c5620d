/*
 * Builds the page for the companion path through the app's route table and checks which booking id
 * it takes from the query. The route context and state are filled in by hand, so the factory's
 * result is tested without any navigation.
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/catalog/companion_catalog_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// "/companion" is the catalogue, re-quoting the booking its query names.
TEST(CompanionCatalogRoute, TheQueryNamesTheBookingToRequote)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    const struct
    {
        const char *requote; // null: none given
        // A missing parameter and an empty one both come out as nullopt, never as an empty string.
        std::optional<QString> expected;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"1012", QStringLiteral("1012")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requote ? c.requote : "(none)");
        RouteState state;
        state.path = QStringLiteral("/companion");
        if (c.requote)
            state.query.append(
                {QStringLiteral("requote_booking_id"), QString::fromUtf8(c.requote)});
        std::unique_ptr<QWidget> page(appRoutePageFactory(AppRoutes::companion)(context, state));
        auto *catalog = qobject_cast<CompanionCatalogPage *>(page.get());
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->requoteBookingId(), c.expected);
        // The page goes and its pending events run before the next case, while the container it
        // was built from still lives.
        page.reset();
        drainEvents();
    }
}

} // namespace
