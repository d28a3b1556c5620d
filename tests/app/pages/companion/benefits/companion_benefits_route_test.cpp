/*
 * Builds the companion benefits page through the app's own route table, once for each `tab` case,
 * and checks the view and title it ends up with. Every case passes a hand-made RouteState to the
 * page factory; the engine and the provider container are shared by all of them.
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// "/companion/benefits" shows the view its `tab` names, the mall without one.
TEST(CompanionBenefitsRoute, TheTabChoosesTheView)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    const struct
    {
        const char *tab; // null: none given
        const char *view;
        const char *title;
    } cases[] = {
        {nullptr, "mall", "积分商城"},
        {"invite", "invite", "邀请有礼"},
        {"income", "income", "收入与提现"},
        {"points", "points", "我的积分"},
        {"coupons", "coupons", "我的优惠券"},
        {"records", "records", "邀请与奖励记录"},
        {"mall", "mall", "积分商城"},
        {"unknown", "mall", "积分商城"},
        {"", "mall", "积分商城"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab ? c.tab : "(none)");
        RouteState state;
        state.path = QStringLiteral("/companion/benefits");
        // Null leaves `tab` out of the query, while "" adds it with an empty value. Both are
        // expected to give the mall.
        if (c.tab)
            state.query.append({QStringLiteral("tab"), QString::fromUtf8(c.tab)});
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::companionBenefits)(context, state));
        auto *benefits = qobject_cast<CompanionBenefitsPage *>(page.get());
        ASSERT_NE(benefits, nullptr);
        EXPECT_EQ(benefits->view(), QString::fromUtf8(c.view));
        EXPECT_EQ(benefits->title(), QString::fromUtf8(c.title));
        // The page is destroyed before the drain, so that events its destruction posts are handled
        // before the next case builds another page.
        page.reset();
        drainEvents();
    }
}

} // namespace
