#include "network_home_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

namespace {

QCoro::Task<HomeFollowState> switchFollow(std::shared_ptr<NetworkClient> client, qint64 creatorId,
                                          bool following)
{
    const QString path = QStringLiteral("/me/followed-creators/%1").arg(creatorId);
    const auto decode = [creatorId](const Json &data) {
        return HomeFollowState::fromJson(ApiDecoders::object(data), creatorId);
    };
    if (following)
        co_return co_await client->put(path, decode);
    co_return co_await client->deleteResource(path, decode);
}

} // namespace

NetworkHomeRepository::NetworkHomeRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<HomeFollowState> NetworkHomeRepository::setCreatorFollow(qint64 creatorId,
                                                                     bool following)
{
    return switchFollow(m_client, creatorId, following);
}

std::shared_ptr<HomeRepository> makeHomeRepository(Ref &ref)
{
    return std::make_shared<NetworkHomeRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
