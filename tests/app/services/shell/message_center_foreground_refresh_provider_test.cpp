// The app's foreground refresh on a signed-in world: its groups reload asks
// the groups tab to refresh like a tap on the tab does, so the two do not
// reload the tab twice.

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/services/shell/message_center_foreground_refresh.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "engine/app_lifecycle.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

constexpr int kGroupsTab = 2;
const QString kFriends = QStringLiteral("/api/v1/friends");

class MessageCenterForegroundRefreshProviderTest : public ::testing::Test
{
protected:
    // Declared first because the server is built on the world's clock, so the world must exist
    // before it and outlive it.
    ImTestWorld world;
    FakeRestServer server{world.clock};
    FakeSession session{tokensOf("t", "r")};

    void SetUp() override
    {
        // The app begins in the foreground, so the later move to Hidden and back is what counts as
        // a return.
        world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
        // Requests go through a real client pointed at the fake server, so a reload shows up there
        // as a counted GET.
        world.extra.push_back(networkClientProvider.overrideWith([this](Ref &) {
            AppClientOptions options;
            options.clock = world.clock;
            options.baseUrl = server.baseUrl();
            return std::make_shared<NetworkClient>(
                HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
                nullptr);
        }));
    }
    // Reading the provider is enough to put the refresh in place; its value is not needed.
    void start() { world.container().read(messageCenterForegroundRefreshProvider); }

    void goAwayAndBack()
    {
        world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
        world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
        drainEvents();
    }
    void tapGroupsTab()
    {
        world.container().read(primaryTabRefreshProvider.notifier()).requestRefresh(kGroupsTab);
    }
    // A tab without an entry counts as revision 0.
    qint64 groupsRevision()
    {
        return world.container().read(primaryTabRefreshProvider).value(kGroupsTab, 0);
    }
};

// The tap raises the revision from 0 to 1. The return 499 ms later must leave it at 1, though it
// still reads the friends.
TEST_F(MessageCenterForegroundRefreshProviderTest, AReturnJustAfterAGroupsTabTapAddsNoRevision)
{
    start();
    tapGroupsTab();
    ASSERT_EQ(groupsRevision(), 1);
    world.advance(499ms);
    goAwayAndBack();
    EXPECT_EQ(groupsRevision(), 1);
    // The return did run: the friends were read again.
    EXPECT_TRUE(waitUntil([this] { return server.count("GET", kFriends) == 1; }));

    // Past the spacing, a later return (after the 30 s pause) raises it.
    world.advance(31s);
    goAwayAndBack();
    EXPECT_TRUE(waitUntil([this] { return server.count("GET", kFriends) == 2; }));
    EXPECT_EQ(groupsRevision(), 2);
}

// Being signed in is not enough: with complete_profile a return sends no friends request and
// leaves the groups tab at revision 0.
TEST_F(MessageCenterForegroundRefreshProviderTest, ASessionStillCompletingItsProfileReloadsNothing)
{
    world.initial = signedInAs(QStringLiteral("42"), QStringLiteral("complete_profile"));
    start();
    goAwayAndBack();
    // The extra second and the drain give a delayed reload the chance to show itself before the
    // zeros are checked.
    world.advance(1s);
    drainEvents();
    EXPECT_EQ(server.count("GET", kFriends), 0);
    EXPECT_EQ(groupsRevision(), 0);
}

} // namespace
