#include "network_mine_repository.h"

namespace orvat {

namespace {

QCoro::Task<MineProfile> readProfile(std::shared_ptr<NetworkClient> client, StoredCopies stored)
{
    RequestArgs args;
    args.offlineSection = QStringLiteral("mine");
    args.storedCopies = stored;
    const QString path = QStringLiteral("/me");
    auto pending = client->get(path, NetworkMineRepository::decodeV2Profile, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

NetworkMineRepository::NetworkMineRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MineProfile> NetworkMineRepository::fetchDisplayProfile(StoredCopies stored)
{
    return readProfile(m_client, stored);
}

QCoro::Task<> NetworkMineRepository::logout()
{
    const QString path = QStringLiteral("/me/sessions/current");
    co_await m_client->requestData(path, "DELETE");
}

} // namespace orvat
