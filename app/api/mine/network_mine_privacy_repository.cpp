/*
 * Reads and changes the account's privacy settings through the shared NetworkClient. Both calls
 * use one path and one decoder, so an update answers with settings in the same form as a fetch.
 */
#include "network_mine_privacy_repository.h"

#include "framework/json/json.h"

namespace orvat {

NetworkMinePrivacyRepository::NetworkMinePrivacyRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MinePrivacySettings> NetworkMinePrivacyRepository::fetchSettings()
{
    const QString path = QStringLiteral("/me/privacy-settings");
    return m_client->get(path, MinePrivacySettings::fromJson);
}

QCoro::Task<MinePrivacySettings> NetworkMinePrivacyRepository::updatePostVisibility(QString visibility)
{
    RequestArgs args;
    OrderedJson body = OrderedJson::object();
    // The value goes out as given; nothing here checks it.
    body["post_visibility"] = toStdString(visibility);
    args.data = std::move(body);
    const QString path = QStringLiteral("/me/privacy-settings");
    return m_client->put(path, MinePrivacySettings::fromJson, std::move(args));
}

} // namespace orvat
