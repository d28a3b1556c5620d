#include "network_push_preference_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"

namespace orvat {

NetworkPushPreferenceRepository::NetworkPushPreferenceRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PushPreference> NetworkPushPreferenceRepository::fetch()
{
    return request(m_client);
}

QCoro::Task<PushPreference>
NetworkPushPreferenceRepository::request(std::shared_ptr<NetworkClient> client)
{
    co_return co_await client->get(QStringLiteral("/me/push-preferences"),
                                   &PushPreference::fromJson);
}

std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkPushPreferenceRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
