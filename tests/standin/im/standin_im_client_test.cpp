// The client's guard feed and push-preference readers against the stand-in:
// what the service sends is what the client's own decoders accept.

#include "app/api/client/http_client_factory.h"
#include "app/api/im/network_c2c_conversation_guard_repository.h"
#include "app/api/notification/network_push_preference_repository.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;

namespace {

class StandinImClientTest : public StandinFixture
{
protected:
    FakeSession session;
    std::shared_ptr<NetworkClient> client;
    qint64 self = 0;

    void SetUp() override
    {
        StandinFixture::SetUp();
        const SignedIn signedIn = signIn(kCompletePhone);
        self = signedIn.userId.toLongLong();
        session.signIn(AuthTokenSnapshot{signedIn.accessToken, signedIn.refreshToken,
                                         QStringLiteral("entry_home"), signedIn.userId});
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-ff"), session.store(),
                                              options),
            nullptr);
    }

    // The index ends the phone number, so each index makes a new peer: 5 gives 13511110005 and 100
    // gives 1351111000100. The id returned is the one the feed pages by.
    qint64 endChatWithNewPeer(int index, const char *eventType = "terminated")
    {
        const auto peer = world().users.create(QStringLiteral("1351111000%1").arg(index), {},
                                               clock->epochMillis());
        return world().c2cGuards.add(self, peer.id, 1, eventType, clock->epochMillis(),
                                     clock->epochMillis());
    }
};

} // namespace

TEST_F(StandinImClientTest, TheGuardFeedReadsPageByPageWithTheClientsDecoder)
{
    NetworkC2cConversationGuardRepository repository(client);
    // The service answers 40001 to after_id=-5, so an empty page here means the repository does
    // not pass a negative position on unchanged.
    const C2cConversationGuardPage empty = runTask(repository.fetch(-5));
    EXPECT_TRUE(empty.guards.isEmpty());
    EXPECT_FALSE(empty.hasMore);

    QList<qint64> ids;
    // One guard more than a page holds leaves exactly one for the second read.
    for (int i = 0; i < NetworkC2cConversationGuardRepository::PageLimit + 1; ++i)
        ids.append(endChatWithNewPeer(i, i == 3 ? "relationship_reopened" : "terminated"));

    const C2cConversationGuardPage first = runTask(repository.fetch(0));
    ASSERT_EQ(first.guards.size(), NetworkC2cConversationGuardRepository::PageLimit);
    EXPECT_TRUE(first.hasMore);
    // Index 99 is the last guard of a page of 100, so it has to move if PageLimit does.
    EXPECT_EQ(first.nextAfterId, ids[99]);
    const C2cConversationGuard &guard = first.guards.first();
    EXPECT_TRUE(guard.isUsable());
    EXPECT_FALSE(guard.peerImUserId.isEmpty());
    EXPECT_TRUE(guard.notBefore.has_value());
    EXPECT_TRUE(first.guards[3].isRelationshipReopened());

    const C2cConversationGuardPage rest = runTask(repository.fetch(*first.nextAfterId));
    ASSERT_EQ(rest.guards.size(), 1);
    EXPECT_EQ(rest.guards.first().id, ids.last());
    EXPECT_FALSE(rest.hasMore);
}

TEST_F(StandinImClientTest, PushPreferencesCarryTheVersionTheSynchroniserCompares)
{
    NetworkPushPreferenceRepository repository(client);
    const PushPreference preference = runTask(repository.fetch());
    EXPECT_EQ(preference.version, 1);
}
