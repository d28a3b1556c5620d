/*
 * Reads the share providers out of the joined app's container to see how they are wired together.
 * One test compares the configured channels with the ones finally offered and checks that the chat
 * picker has an opener. The other sends a link request to the fake server and inspects what
 * arrived.
 */
#include "app/components/share/share_page_openers.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "joined_app_test.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using ShareWiringTest = JoinedAppTest;

TEST_F(ShareWiringTest, TheJoinedAppOffersTheConfiguredChannelsAndOpensTheChatPicker)
{
    const ShareCapabilities configured = container->read(configuredShareCapabilitiesProvider);
    EXPECT_EQ(configured, ShareCapabilities::current());
    // The pages exist, so nothing narrows what the build offers.
    EXPECT_EQ(container->read(shareCapabilitiesProvider), configured);
    // The test build talks to a loopback stand-in, whose links are our own.
    EXPECT_TRUE(container->read(shareCapabilitiesProvider).copyLink);
    EXPECT_TRUE(container->read(shareCapabilitiesProvider).inAppChat);
    EXPECT_TRUE(container->read(sharePageOpenersProvider).inAppChat);
}

TEST_F(ShareWiringTest, TheShareServiceUsesTheSessionsClient)
{
    // The canned reply's id 5 must come back as the link's shareId.
    server.on("POST", QStringLiteral("/api/v1/share-links"),
              FakeReply::envelope({{"share_id", 5}, {"share_url", "x"}}));
    const auto service = container->read(shareServiceProvider);
    const ShareLink link = runTask(service->createLink({QStringLiteral("post"), 3}));
    EXPECT_EQ(link.shareId, 5);
    ASSERT_EQ(server.count("POST", QStringLiteral("/api/v1/share-links")), 1);
    // The bearer token shows the request went out under the session's access token.
    EXPECT_EQ(server.requests().last().header("authorization"), QByteArray("Bearer a1"));

    EXPECT_FALSE(runTask(container->read(wechatInstalledForShareProvider.future()).result()));
}

} // namespace
