#pragma once

#include "app/api/client/network_client.h"
#include "home_repository.h"

#include <memory>

namespace orvat {

class NetworkHomeRepository final : public HomeRepository
{
public:
    explicit NetworkHomeRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
