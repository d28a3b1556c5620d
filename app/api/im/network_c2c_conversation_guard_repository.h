#pragma once

#include "app/api/client/network_client.h"
#include "c2c_conversation_guard_repository.h"

#include <memory>

namespace orvat {

class NetworkC2cConversationGuardRepository final : public C2cConversationGuardRepository
{
public:
    static constexpr int PageLimit = 100;

    explicit NetworkC2cConversationGuardRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/c2c-conversation-guards" with `after_id` and `limit`.
    QCoro::Task<C2cConversationGuardPage> fetch(qint64 afterId) override;

    // The decoder of one page's `data`; throws FormatException "Invalid C2C
    // guard page" or "Invalid C2C guard event".
    static C2cConversationGuardPage decodePage(const nlohmann::json &data);

private:
    static QCoro::Task<C2cConversationGuardPage> request(std::shared_ptr<NetworkClient> client,
                                                         qint64 afterId);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
