#include "network_mine_repository.h"

namespace orvat {

NetworkMineRepository::NetworkMineRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<> NetworkMineRepository::logout()
{
    const QString path = QStringLiteral("/me/sessions/current");
    co_await m_client->requestData(path, "DELETE");
}

} // namespace orvat
