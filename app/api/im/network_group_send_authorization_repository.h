#pragma once

#include "app/api/client/network_client.h"
#include "group_send_authorization_repository.h"

#include <memory>

namespace orvat {

class NetworkGroupSendAuthorizationRepository final : public GroupSendAuthorizationRepository
{
public:
    explicit NetworkGroupSendAuthorizationRepository(std::shared_ptr<NetworkClient> client);

    // GET "/chat-groups/{id}/send-authorization" with `provider_group_id` as
    // given. The answer must name the same group (`id`, `provider_group_id`)
    // and carry a boolean `read_receipts_enabled`, else "Invalid group send
    // authorization".
    QCoro::Task<bool> readReceiptsEnabled(qint64 chatGroupId, QString providerGroupId) override;

private:
    static QCoro::Task<bool> request(std::shared_ptr<NetworkClient> client, qint64 chatGroupId,
                                     QString providerGroupId);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
