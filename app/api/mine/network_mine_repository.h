#pragma once

#include "app/api/client/network_client.h"
#include "mine_repository.h"

#include <memory>

namespace orvat {

class NetworkMineRepository final : public MineRepository
{
public:
    explicit NetworkMineRepository(std::shared_ptr<NetworkClient> client);

    // DELETE "/me/sessions/current"; the reply's data is not read.
    QCoro::Task<> logout() override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
