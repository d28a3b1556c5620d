#include "network_push_preference_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"

#include <cmath>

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

PushPreference PushPreference::fromJson(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    PushPreference preference;
    const auto version = object.find("version");
    if (version == object.end())
        return preference;
    if (version->is_number_integer())
        preference.version = version->get<qint64>();
    else if (version->is_number_float() && std::fabs(version->get<double>()) < 9.0e18)
        preference.version = static_cast<qint64>(std::trunc(version->get<double>()));
    else if (version->is_string())
        preference.version = QString::fromStdString(version->get<std::string>()).toLongLong();
    return preference;
}

std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkPushPreferenceRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
