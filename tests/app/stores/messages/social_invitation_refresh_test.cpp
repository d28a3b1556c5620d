// The invitation lists' reload counter starts over with every session identity.

#include "app/stores/messages/social_invitation_refresh.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

inline const StateProvider<SessionIdentity> testIdentityProvider(SessionIdentity{
    1, QStringLiteral("42")});

TEST(SocialInvitationRefresh, CountsRaisesAndStartsAtZeroForANewIdentity)
{
    ProviderContainer container({sessionIdentityProvider.overrideWith(
        [](Ref &ref) { return ref.watch(testIdentityProvider); })});
    auto held = container.listen(socialInvitationRefreshProvider, [](const qint64 &) {});
    container.read(socialInvitationRefreshProvider.notifier()).update([](qint64 n) {
        return n + 1;
    });
    EXPECT_EQ(container.read(socialInvitationRefreshProvider), 1);

    container.read(testIdentityProvider.notifier())
        .setState(SessionIdentity{2, QStringLiteral("43")});
    EXPECT_EQ(container.read(socialInvitationRefreshProvider), 0);
}

} // namespace
