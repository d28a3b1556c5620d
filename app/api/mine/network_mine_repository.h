#pragma once

#include "app/api/client/network_client.h"
#include "app/models/mine/mine_profile.h"
#include "mine_repository.h"

#include <memory>

namespace orvat {

class NetworkMineRepository final : public MineRepository
{
public:
    explicit NetworkMineRepository(std::shared_ptr<NetworkClient> client);

    // DELETE "/me/sessions/current"; the reply's data is not read.
    QCoro::Task<> logout() override;

    // The own profile of the second interface version (sections "profile",
    // "statistics", "creator", "creator_application", "capabilities"). Lenient
    // about what only feeds the display; an object without an id fails with
    // FormatException.
    static MineProfile decodeV2Profile(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
