/*
 * Builds two benefits pages straight from the app's route table, each with a hand-made route state
 * and a context holding a null pointer. It then checks the widget type, the scaffold title and,
 * for the recipients page, the pick mode.
 */
#include "app/components/companion/companion_scaffold.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/companion/benefits/companion_recipients_page.h"
#include "app/pages/companion/benefits/companion_withdrawal_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// The recipients page picks only with "pick=1"; the withdrawal page has no input.
TEST(CompanionIncomeRoute, TheRecipientsAndWithdrawalPagesOpenFromTheirLocations)
{
    const RoutePageContext context{nullptr};
    const std::pair<const char *, bool> cases[] = {
        {"1", true}, {"0", false}, {"", false}, {"true", false}};
    for (const auto &[pick, picks] : cases) {
        SCOPED_TRACE(pick);
        RouteState state;
        state.path = QStringLiteral("/companion/benefits/recipients");
        // The key is appended even when the value is empty, so that case covers a present but
        // blank parameter, not an absent one.
        state.query.append({QStringLiteral("pick"), QString::fromUtf8(pick)});
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::companionRecipients)(context, state));
        auto *recipients = qobject_cast<CompanionRecipientsPage *>(page.get());
        ASSERT_NE(recipients, nullptr);
        EXPECT_EQ(recipients->isPick(), picks);
        EXPECT_EQ(recipients->scaffold()->title(),
                  picks ? QStringLiteral("选择收款账户") : QStringLiteral("收款账户"));
    }
    RouteState state;
    state.path = QStringLiteral("/companion/benefits/withdrawal");
    std::unique_ptr<QWidget> page(
        appRoutePageFactory(AppRoutes::companionWithdrawal)(context, state));
    ASSERT_NE(qobject_cast<CompanionWithdrawalPage *>(page.get()), nullptr);
    EXPECT_EQ(qobject_cast<CompanionWithdrawalPage *>(page.get())->scaffold()->title(),
              QStringLiteral("申请提现"));
    // The page is destroyed before the events are drained, so work it leaves queued runs inside
    // this test.
    page.reset();
    drainEvents();
}

} // namespace
