#include "app/api/client/network_client_provider.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/chat_group_invitations/chat_group_invitations_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/no_service.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// Only "incoming" and "outgoing" open the invitations, on their own tab;
// every other value, or none, is the group notice page's.
TEST(ChatGroupInvitationsRoutes, TheTabDecidesWhichPageOpens)
{
    TestEngine engine;
    // The pages ask the service; none answers here.
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                                 apiBaseUrlProvider.overrideWithValue(noServiceApiBaseUrl())});
    const RoutePageContext context{&container};
    const struct
    {
        const char *tab;    // null: no tab at all
        int invitationsTab; // -1: not the invitations page
    } cases[] = {
        {"incoming", 0},  {"outgoing", 1}, {nullptr, -1},     {"", -1},
        {"INCOMING", -1}, {"sent", -1},    {" outgoing", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab ? c.tab : "(none)");
        RouteState state;
        state.path = QStringLiteral("/chat-group-invitations");
        if (c.tab)
            state.query.append({QStringLiteral("tab"), QString::fromUtf8(c.tab)});
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutes::chatGroupInvitations)(context, state));
        ASSERT_TRUE(page);
        auto *invitations = qobject_cast<ChatGroupInvitationsPage *>(page.get());
        if (c.invitationsTab < 0) {
            EXPECT_EQ(invitations, nullptr);
        } else {
            ASSERT_NE(invitations, nullptr);
            EXPECT_EQ(invitations->selectedTab(), c.invitationsTab);
        }
        page.reset();
        drainEvents();
    }
}

} // namespace
