#pragma once

#include "app/api/client/network_client.h"
#include "notification_repository.h"

namespace orvat {

class NetworkNotificationRepository final : public NotificationRepository
{
public:
    explicit NetworkNotificationRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
