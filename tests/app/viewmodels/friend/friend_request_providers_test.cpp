/*
 * Checks that a load's request is cancelled once its provider has no listener left, and that the
 * outgoing request list and the first-page provider share one load. A wrapper around the network
 * repository forwards each call and keeps the tokens of the loads under test. The fixture puts it
 * into the container, so a test can compare those tokens with the requests that reached the
 * loopback server. The routes have to be set before the first listen, as listening starts the
 * load.
 */
#include "app/session/session_store.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "tests/app/api/friend/friend_test_world.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The real repository, keeping the cancellation token of every call.
class TokenKeepingRepository final : public FriendRepository
{
public:
    explicit TokenKeepingRepository(std::shared_ptr<NetworkFriendRepository> real)
        : m_real(std::move(real))
    {}
    // In the order of the calls, filled by the three reads that call keep(). These are copies, and
    // the first test relies on a copy showing the cancellation of the token it was taken from.
    QList<CancellationToken> tokens;

    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> c) override
    {
        return m_real->fetchDisplayFriends(c);
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> c,
                                                        QString keyword) override
    {
        return m_real->fetchFriends(c, keyword);
    }
    QCoro::Task<CursorPage<FriendRequestSummary>>
    fetchFriendRequests(FriendRequestDirection direction, std::optional<QString> cursor,
                        std::optional<CancellationToken> cancel) override
    {
        // Kept before forwarding, so the token is there even while the call itself is still
        // waiting for its answer.
        keep(cancel);
        return m_real->fetchFriendRequests(direction, cursor, cancel);
    }
    QCoro::Task<FriendRequestSummary>
    createFriendRequest(qint64 userId, QString message, QString key,
                        std::optional<CancellationToken> cancel) override
    {
        // Passed on without being kept, as in decideFriendRequest() and matchFriendContacts(), so
        // `tokens` holds those of loads only.
        return m_real->createFriendRequest(userId, message, key, cancel);
    }
    QCoro::Task<FriendRequestSummary>
    decideFriendRequest(qint64 requestId, FriendRequestDecision decision, QString key,
                        std::optional<CancellationToken> cancel) override
    {
        return m_real->decideFriendRequest(requestId, decision, key, cancel);
    }
    QCoro::Task<FriendRequestSummary> cancelFriendRequest(qint64 requestId, QString key) override
    {
        return m_real->cancelFriendRequest(requestId, key);
    }
    QCoro::Task<> removeFriend(qint64 friendUserId, QString key) override
    {
        return m_real->removeFriend(friendUserId, key);
    }
    QCoro::Task<CursorPage<FriendCandidate>>
    searchFriendCandidates(QString keyword, std::optional<CancellationToken> cancel) override
    {
        keep(cancel);
        return m_real->searchFriendCandidates(keyword, cancel);
    }
    QCoro::Task<CursorPage<FriendCandidate>>
    fetchFriendRecommendations(std::optional<CancellationToken> cancel) override
    {
        keep(cancel);
        return m_real->fetchFriendRecommendations(cancel);
    }
    QCoro::Task<QList<FriendCandidate>>
    matchFriendContacts(QList<FriendContactPhone> contacts, OrderedJson proof,
                        std::optional<CancellationToken> cancel) override
    {
        return m_real->matchFriendContacts(contacts, proof, cancel);
    }
    QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64 id) override
    {
        return m_real->fetchConversationPreference(id);
    }
    QCoro::Task<FriendConversationPreference>
    updateConversationPreference(qint64 id, FriendPreferenceUpdate update) override
    {
        return m_real->updateConversationPreference(id, update);
    }

private:
    // A call without a token adds nothing. The count of four in the first test therefore also
    // shows that each load passed one.
    void keep(const std::optional<CancellationToken> &cancel)
    {
        if (cancel)
            tokens.append(*cancel);
    }

    std::shared_ptr<NetworkFriendRepository> m_real;
};

// Replaces just the signed-in session and the repository; the providers under test are the real
// ones. The fixture holds on to the wrapper so that the tests can read its tokens.
class FriendRequestProvidersTest : public FriendRestTest
{
protected:
    FriendRequestProvidersTest()
    {
        NetworkFriendRepository::Parts parts;
        parts.client = client;
        parts.cache = cache;
        parts.token = [] { return std::optional<QString>(friendTokenFor(42)); };
        parts.scope = [this] { return scope; };
        // The wrapper takes over the network repository, which is reached through it alone from
        // here on.
        repository = std::make_shared<TokenKeepingRepository>(
            std::make_shared<NetworkFriendRepository>(std::move(parts)));
        c = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(signedInTokens(42))),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(repository)),
        });
    }

    std::shared_ptr<TokenKeepingRepository> repository;
    std::unique_ptr<ProviderContainer> c;
};

// Four loads are started and left waiting. Leaving the inner block ends their subscriptions
// together, and with them the requests.
TEST_F(FriendRequestProvidersTest, EveryLoadEndsItsRequestWhenNobodyListensAnyMore)
{
    // Held, so that no load can finish by itself: a token is only worth checking while its request
    // is still running.
    server.on("GET", QStringLiteral("/api/v1/friend_requests"), FakeReply::held());
    server.on("GET", QStringLiteral("/api/v1/friend_candidates"), FakeReply::held());
    server.on("GET", QStringLiteral("/api/v1/friend_recommendations"), FakeReply::held());
    using Page = CursorPage<FriendRequestSummary>;
    using Candidates = CursorPage<FriendCandidate>;
    {
        // The subscriptions live until the block closes. This one and the next both call
        // friend_requests, the first without a cursor and the second with "c2", which makes two of
        // the four requests.
        const auto a = c->listen(outgoingFriendRequestsProvider, [](const AsyncValue<Page> &) {});
        const auto b = c->listen(
            friendRequestPageProvider({FriendRequestDirection::incoming, QStringLiteral("c2")}),
            [](const AsyncValue<Page> &) {});
        const auto d =
            c->listen(friendRecommendationsProvider, [](const AsyncValue<Candidates> &) {});
        const auto e = c->listen(friendCandidateSearchProvider(QStringLiteral("sv1")),
                                 [](const AsyncValue<Candidates> &) {});
        // All four requests are at the server before the tokens are looked at, so an uncancelled
        // token belongs to a load that is really under way.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 4; }));
        ASSERT_EQ(repository->tokens.size(), 4);
        for (const CancellationToken &token : repository->tokens) {
            EXPECT_FALSE(token.isCancelled());
        }
        // Each has its own: one page closing leaves the others running.
    }
    // The subscriptions are gone by now; the pending events are run first, so that the clean-up
    // they lead to has happened before the check.
    drainEvents();
    for (const CancellationToken &token : repository->tokens) {
        EXPECT_TRUE(token.isCancelled());
    }
    const auto later = server.requestsTo("GET", QStringLiteral("/api/v1/friend_requests"));
    // Only the two loads of friend_requests count here, in the order they were started, so index 1
    // is the page with the cursor.
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[1].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c2"));
}

// Each answer carries its own number as the id, so the id on a page tells which request it came
// from: 1 for the first load and 2 for the reload.
TEST_F(FriendRequestProvidersTest, TheFirstPageOfTheListIsTheFirstPageProvider)
{
    int served = 0;
    server.on("GET", QStringLiteral("/api/v1/friend_requests"), [&served](const RecordedRequest &) {
        ++served;
        return FakeReply::envelope(
            {{"items", {{{"id", served}, {"status", "pending"}}}}, {"has_more", false}});
    });
    using Page = CursorPage<FriendRequestSummary>;
    // An empty cursor stands for the first page.
    const auto first = friendRequestPageProvider({FriendRequestDirection::outgoing, QString()});
    const auto held = c->listen(first, [](const AsyncValue<Page> &) {});
    // Waits until the load has settled, as a provider may have a value while it is still loading.
    ASSERT_TRUE(
        waitUntil([&] { return c->read(first).hasValue() && !c->read(first).isLoading(); }));
    EXPECT_EQ(c->read(first).valueOrNull()->items[0].id, 1);
    // The list has its value at once, without a wait, and with id 1; a request of its own would
    // have brought id 2.
    EXPECT_EQ(c->read(outgoingFriendRequestsProvider).valueOrNull()->items[0].id, 1)
        << "one request serves both";

    // Reloading the first-page provider (after a withdrawal) reloads the list's page.
    c->invalidate(outgoingFriendRequestsProvider);
    // The page may go on showing the old item during the reload, so the wait is for id 2 and not
    // merely for a value.
    ASSERT_TRUE(waitUntil([&] {
        const Page *page = c->read(first).valueOrNull();
        return page && page->items[0].id == 2 && !c->read(first).isLoading();
    }));
    // One reload for both providers: a second one for the list would have made it 3.
    EXPECT_EQ(served, 2);
}

} // namespace
