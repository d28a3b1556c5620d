/*
 * Fetches the contact-discovery settings and posts a new choice over one NetworkClient, decoding
 * both replies with ContactDiscoverySettings::fromJson, so a caller can treat the answer to a save
 * like freshly fetched settings.
 */
#include "contact_discovery_repository.h"

#include "app/api/client/network_client.h"
#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "framework/json/json.h"

namespace orvat {

NetworkContactDiscoveryRepository::NetworkContactDiscoveryRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ContactDiscoverySettings> NetworkContactDiscoveryRepository::fetch()
{
    const QString path = QStringLiteral("/me/contact-discovery-settings");
    return m_client->get(path, ContactDiscoverySettings::fromJson);
}

QCoro::Task<ContactDiscoverySettings> NetworkContactDiscoveryRepository::save(bool discoverable)
{
    RequestArgs args;
    OrderedJson body = OrderedJson::object();
    body["discoverable"] = discoverable;
    // Sent along with the choice, so the consent is tied to the notice version this client
    // carries.
    body["notice_version"] = kContactDiscoveryNoticeVersion;
    args.data = std::move(body);
    const QString path = QStringLiteral("/me/contact-discovery-settings/acknowledgements");
    return m_client->post(path, ContactDiscoverySettings::fromJson, std::move(args));
}

std::shared_ptr<ContactDiscoveryRepository> makeContactDiscoveryRepository(Ref &ref)
{
    // The value is unused: watching it is what rebuilds the repository when the session identity
    // changes.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkContactDiscoveryRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
