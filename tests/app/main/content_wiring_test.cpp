/*
 * Checks that like and follow changes made under one account do not reach the next one. The
 * fixture keeps the app-wide services listening, as they are in the running app. The test puts a
 * changed post into the overlay and publishes a follow, ends the session, signs in as 43 and then
 * finds both coordinators back at their starting state.
 */
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wide_services.h"
#include "app/main/app_wiring.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "joined_app_test.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class ContentWiringTest : public JoinedAppTest
{
protected:
    ContentWiringTest() { services = listenAppWideServices(*container); }

    // Looks the notifier up on each call, so no reference is held across the change of account.
    PostInteractionCoordinator &overlay()
    {
        return container->read(postInteractionCoordinatorProvider.notifier());
    }
    CreatorFollowCoordinator &follows()
    {
        return container->read(creatorFollowCoordinatorProvider.notifier());
    }

    std::vector<ProviderSubscription> services;
};

TEST_F(ContentWiringTest, ASignOutLeavesTheNextAccountNoOverlayAndNoFollowChanges)
{
    FeedPost post;
    post.id = 7;
    post.likeCount = 3;
    // The overlay holds 4 likes while the local post keeps 3. Later, resolve(post) must give back
    // the 3 unchanged, which shows that the overlay is gone.
    overlay().refreshed(post.copyWith({.likeCount = 4, .isLiked = true}));
    // Copied before the sign-out, so that a publish can be tried under the old identity once 43 is
    // signed in.
    const SessionIdentity first = container->read(sessionIdentityProvider);
    ASSERT_TRUE(follows().publish(3001, first, true, 10));
    ASSERT_EQ(container->read(postInteractionCoordinatorProvider).posts.size(), 1);

    const SessionTerminationResult ended = runTask(
        container->read(sessionTerminationCoordinatorProvider.notifier()).terminate(true, true));
    (void)ended;
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    // Confirms the new account is in place, since the checks below are about what it sees.
    ASSERT_EQ(container->read(sessionIdentityProvider).userId, QStringLiteral("43"));

    const PostInteractionState &state = container->read(postInteractionCoordinatorProvider);
    EXPECT_TRUE(state.posts.isEmpty());
    EXPECT_EQ(state.revision, 0);
    EXPECT_EQ(state.resolve(post), post);
    const CreatorFollowCoordinatorState &followState =
        container->read(creatorFollowCoordinatorProvider);
    // Back at 0, although the publish above was accepted under the first account.
    EXPECT_EQ(followState.sequence, 0);
    EXPECT_FALSE(followState.event.has_value());
    // A change confirmed under the account that left is not broadcast to the next.
    EXPECT_FALSE(follows().publish(3001, first, false, 9));
}

} // namespace
