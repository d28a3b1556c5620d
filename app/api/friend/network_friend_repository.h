#pragma once

#include "app/api/client/network_client.h"
#include "app/session/session_state.h"
#include "friend_list_cache_store.h"
#include "friend_repository.h"

#include <functional>
#include <memory>

namespace orvat {

// FriendRepository over the REST client. The friend list is read with the
// HTTP client itself, so that it can send "If-None-Match" with the cached
// entity tag and take a 304; everything else goes through the network client.
class NetworkFriendRepository final : public FriendRepository
{
public:
    // The session's access token now.
    using TokenReader = std::function<std::optional<QString>()>;
    // The identity this repository serves while it is still the current,
    // authenticated one and no sign-out runs; nothing otherwise.
    using ScopeReader = std::function<std::optional<SessionIdentity>()>;

    struct Parts
    {
        std::shared_ptr<NetworkClient> client;
        std::shared_ptr<FriendListCacheStore> cache;
        TokenReader token;
        ScopeReader scope;
    };

    explicit NetworkFriendRepository(Parts parts);
    ~NetworkFriendRepository() override;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor,
                                                        QString keyword) override;
    QCoro::Task<CursorPage<FriendSummary>>
    fetchDisplayFriends(std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<FriendRequestSummary>>
    fetchFriendRequests(FriendRequestDirection direction, std::optional<QString> cursor,
                        std::optional<CancellationToken> cancel) override;
    QCoro::Task<FriendRequestSummary>
    createFriendRequest(qint64 userId, QString requestMessage, QString key,
                        std::optional<CancellationToken> cancel) override;
    QCoro::Task<FriendRequestSummary>
    decideFriendRequest(qint64 requestId, FriendRequestDecision decision, QString key,
                        std::optional<CancellationToken> cancel) override;
    QCoro::Task<FriendRequestSummary> cancelFriendRequest(qint64 requestId, QString key) override;
    QCoro::Task<> removeFriend(qint64 friendUserId, QString key) override;
    QCoro::Task<CursorPage<FriendCandidate>>
    searchFriendCandidates(QString keyword, std::optional<CancellationToken> cancel) override;
    QCoro::Task<CursorPage<FriendCandidate>>
    fetchFriendRecommendations(std::optional<CancellationToken> cancel) override;
    QCoro::Task<QList<FriendCandidate>>
    matchFriendContacts(QList<FriendContactPhone> contacts, OrderedJson consentProof,
                        std::optional<CancellationToken> cancel) override;
    QCoro::Task<FriendConversationPreference>
    fetchConversationPreference(qint64 friendUserId) override;
    QCoro::Task<FriendConversationPreference>
    updateConversationPreference(qint64 friendUserId, FriendPreferenceUpdate update) override;

    // Ends the list requests still running: the session is ending.
    void cancelListRequests();
    // No longer serves anyone: its scope is gone and its list requests end.
    void dispose();

    // A friend page (envelope data or cached data): `items`, else `list`,
    // must be a list of objects ("好友列表 items 格式错误").
    static CursorPage<FriendSummary> decodePage(const Json &data);

    struct Shared;

private:
    std::shared_ptr<Shared> d;
};

} // namespace orvat
