#pragma once

#include "app/api/client/network_client.h"
#include "friend_repository.h"

#include <memory>

namespace orvat {

class NetworkFriendRepository final : public FriendRepository
{
public:
    explicit NetworkFriendRepository(std::shared_ptr<NetworkClient> client);

    // The cursor is sent trimmed, and only when something is left.
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor,
                                                        int limit) override;
    // A friend user id of 0 or less fails before any request (ArgumentError).
    QCoro::Task<FriendConversationPreference>
    fetchConversationPreference(qint64 friendUserId) override;

    // A page whose items are not all objects fails with "好友列表 items 格式错误".
    static CursorPage<FriendSummary> decodePage(const nlohmann::json &data);

private:
    static QCoro::Task<CursorPage<FriendSummary>>
    requestFriends(std::shared_ptr<NetworkClient> client, QString cursor, int limit);
    static QCoro::Task<FriendConversationPreference>
    requestPreference(std::shared_ptr<NetworkClient> client, qint64 friendUserId);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
