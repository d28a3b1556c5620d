#pragma once

#include "app/api/client/network_client.h"
#include "chat_group_repository.h"

#include <memory>

namespace orvat {

class NetworkChatGroupRepository final : public ChatGroupRepository
{
public:
    explicit NetworkChatGroupRepository(std::shared_ptr<NetworkClient> client);

    // The cursor and the group id are sent trimmed, and only when something is left.
    QCoro::Task<CursorPage<ChatGroupSummary>>
    fetchMine(std::optional<QString> cursor, int limit,
              std::optional<QString> providerGroupId) override;

private:
    static QCoro::Task<CursorPage<ChatGroupSummary>> request(std::shared_ptr<NetworkClient> client,
                                                             QString cursor, int limit,
                                                             QString providerGroupId);
    static CursorPage<ChatGroupSummary> decodePage(const nlohmann::json &data);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
