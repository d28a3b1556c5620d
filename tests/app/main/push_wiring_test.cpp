// The push side as the module root joins it: the root's services bring it
// up, and the app's own sign-out runs its clean-ups.
#include "app/main/app_wide_services.h"
#include "app/services/push/tim_push_cleanup.h"
#include "app/services/push/tim_push_lifecycle.h"
#include "app/services/session/session_termination_coordinator.h"
#include "framework/plugins/local_notifications.h"
#include "joined_app_test.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The root's services are started once per test on the joined app's container, so the test below
// meets the push side already running.
class PushWiringTest : public JoinedAppTest
{
protected:
    PushWiringTest() { services = listenAppWideServices(*container); }

    // Held as a member so the subscriptions last through the test body, not just the constructor.
    std::vector<ProviderSubscription> services;
};

TEST_F(PushWiringTest, TheAppsSignOutRemovesThePushRegistrationAndClosesItsNotifications)
{
    // Push reports itself unsupported here, yet sign-out must still confirm its clean-up.
    EXPECT_EQ(container->read(timPushLifecycleProvider).status,
              TimPushLifecycleStatus::unsupported);
    const LocalNotifications notifications(engine.messenger());
    runTask(notifications.show(LocalNotification{
        7, QStringLiteral("Sorvane 新消息"), QStringLiteral("你收到一条新消息"), false, {}}));
    // One notification must be showing first, or the empty screen at the end would prove nothing.
    ASSERT_EQ(engine.notifications().onScreen().size(), 1);

    // Run to its end, so both statuses are final when compared.
    const SessionTerminationResult ended = runTask(
        container->read(sessionTerminationCoordinatorProvider.notifier()).terminate(true, true));
    EXPECT_EQ(ended.pushCleanup, SessionCleanupStatus::confirmed);
    EXPECT_EQ(ended.notificationCleanup, SessionCleanupStatus::confirmed);
    EXPECT_TRUE(container->read(timPushCleanupProvider)->isCleaned());
    EXPECT_TRUE(engine.notifications().onScreen().isEmpty());
}

} // namespace
