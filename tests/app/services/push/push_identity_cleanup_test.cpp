#include "fake_tim_push_plugin.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The IM connection cleans the push registration of the identity it leaves
// before each login, through the desktop's own push client and the vendor's
// plug-in (present here, so it can answer).
class PushIdentityCleanupTest : public ::testing::Test
{
protected:
    PushIdentityCleanupTest() { plugin.install(world.engine.messenger()); }

    qsizetype unregistrations() const
    {
        return plugin.callsOf(QStringLiteral("unregisterPush")).size();
    }

    ImTestWorld world;
    FakeTimPushPlugin plugin;
};

TEST_F(PushIdentityCleanupTest, TheLoginAwaitsThePushCleanUpAndADeferredOneIsTriedAgain)
{
    plugin.holdReplies();
    plugin.failNext(QStringLiteral("unregisterPush"), FakeTimPushPlugin::noLocalIdentity(6013));
    world.controller();
    world.advance(0ms);
    ASSERT_EQ(unregistrations(), 1);
    EXPECT_TRUE(world.client->methods().isEmpty()) << "the login waits for the clean-up";

    plugin.releaseReplies();
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::connected) << "a deferral does not block it";
    EXPECT_EQ(world.recoveryLog(),
              QStringList{"phase=push_cleanup result=deferred_no_local_identity code=6013"});

    // Still due at the next login, where it goes through.
    world.client->emitEvent(ImSessionKickedOut{});
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_EQ(unregistrations(), 2);
    EXPECT_EQ(world.recoveryLog().size(), 1);

    // Done for this account: the sign-out's disconnect leaves the plug-in alone.
    world.container().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    TaskProbe<void> disconnect(world.controller().disconnect());
    world.advance(0ms);
    EXPECT_TRUE(disconnect.done() && !disconnect.failed());
    EXPECT_EQ(unregistrations(), 2);
}

} // namespace
