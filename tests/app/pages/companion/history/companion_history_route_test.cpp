/*
 * Builds the history list and the history detail straight from the app's route table, handing each
 * factory a context and a route state filled in by hand. It checks the concrete page type, then
 * that the detail page takes its segment id from the path parameters.
 */
#include "app/constants/routes/app_route_patterns.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/history/companion_history_detail_page.h"
#include "app/pages/companion/history/companion_history_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// The app's routes build the history pages, the detail for the segment the
// path names.
TEST(CompanionHistoryRoute, TheRoutesBuildTheHistoryPages)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    {
        RouteState state;
        state.path = QStringLiteral("/companion/provider/history");
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::companionProviderHistory)(context, state));
        EXPECT_NE(qobject_cast<CompanionHistoryPage *>(page.get()), nullptr);
    }
    // The page is gone once its block closes, so events are drained before the next page is built,
    // while container and engine are still alive.
    drainEvents();
    {
        RouteState state;
        // The path keeps the id percent-encoded, the parameter map holds it decoded: as%2F7 beside
        // as/7. The page has to report the decoded form.
        state.path = QStringLiteral("/companion/provider/history/as%2F7");
        state.pathParameters.insert(QStringLiteral("assignment_id"), QStringLiteral("as/7"));
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutePatterns::companionHistoryDetail)(context, state));
        auto *detail = qobject_cast<CompanionHistoryDetailPage *>(page.get());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->segmentId(), QStringLiteral("as/7"));
    }
    drainEvents();
}

} // namespace
