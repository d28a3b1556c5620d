#include "app/services/im/im_account_state.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/account_state_registry.h"
#include "im_test_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<AccountStateRegistry> imOnly(Ref &)
{
    auto registry = std::make_shared<AccountStateRegistry>();
    registerImAccountState(*registry);
    return registry;
}

// A world signed in and connected to IM whose sign-out runs the IM step only.
class ImAccountStateTest : public ::testing::Test
{
protected:
    ImTestWorld world;

    void SetUp() override
    {
        world.extra.push_back(accountStateRegistryProvider.overrideWith(imOnly));
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);
        world.client->clearCalls();
    }

    QCoro::Task<SessionTerminationResult> signOut()
    {
        return world.container()
            .read(sessionTerminationCoordinatorProvider.notifier())
            .terminate(/*clearImmediately=*/false, /*serverAlreadyConfirmed=*/true);
    }
};

} // namespace

TEST_F(ImAccountStateTest, ASignOutEndsWithTheImLogout)
{
    TaskProbe<SessionTerminationResult> probe(signOut());
    world.advance(0ms);
    ASSERT_TRUE(probe.done() && !probe.failed());
    EXPECT_TRUE(probe.value().imDisconnected);
    EXPECT_TRUE(world.client->methods().contains(QStringLiteral("logout")));
    EXPECT_EQ(world.state(), ImConnectionState::disconnected);
}

TEST_F(ImAccountStateTest, ALogoutThatNeverEndsIsReportedAndDoesNotHoldTheSignOut)
{
    world.client->hangNext(QStringLiteral("logout"));
    TaskProbe<SessionTerminationResult> probe(signOut());
    world.advance(0ms);
    EXPECT_FALSE(probe.done());
    world.advance(60s);
    ASSERT_TRUE(probe.done() && !probe.failed());
    EXPECT_FALSE(probe.value().imDisconnected);
    EXPECT_FALSE(world.store().state().isAuthenticated());
    world.client->releaseHung(); // the abandoned logout ends late, touching nothing
    world.advance(0ms);
}
