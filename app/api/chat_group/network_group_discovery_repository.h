/*
 * Declares the network-backed lookup of groups by code and the switch that controls it.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "group_discovery_repository.h"

namespace orvat {

// GET "/chat-groups/search" and PUT "/chat-groups/{id}/discovery".
class NetworkGroupDiscoveryRepository final : public GroupDiscoveryRepository
{
public:
    explicit NetworkGroupDiscoveryRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<std::optional<ChatGroupSummary>> search(QString groupCode) override;
    // The version must come from the group as last read, and the returned detail replaces that
    // copy for the next change.
    QCoro::Task<ChatGroupDetail> update(qint64 groupId, bool enabled, qint64 groupVersion) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
