/*
 * Declares the network implementation of the read receipt switch; an update takes the wanted state
 * with a group version and yields the group's detail.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "group_read_receipt_repository.h"

namespace orvat {

// PUT "/chat-groups/{id}/read-receipts".
class NetworkGroupReadReceiptRepository final : public GroupReadReceiptRepository
{
public:
    explicit NetworkGroupReadReceiptRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<ChatGroupDetail> update(qint64 groupId, bool enabled, qint64 groupVersion) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
