#pragma once

#include "app/models/friend/contact_discovery_settings.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class NetworkClient;

// The account's own consent to be found through other people's address
// books. Fails with ApiException; a reply of another shape with the format
// error "通讯录隐私设置格式错误".
class ContactDiscoveryRepository
{
public:
    virtual ~ContactDiscoveryRepository() = default;

    virtual QCoro::Task<ContactDiscoverySettings> fetch() = 0;
    // Confirms the choice under the notice this client shows (version 1);
    // answers the settings as saved.
    virtual QCoro::Task<ContactDiscoverySettings> save(bool discoverable) = 0;
};

class NetworkContactDiscoveryRepository final : public ContactDiscoveryRepository
{
public:
    explicit NetworkContactDiscoveryRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/contact-discovery-settings".
    QCoro::Task<ContactDiscoverySettings> fetch() override;
    // POST "/me/contact-discovery-settings/acknowledgements" with
    // "discoverable" and "notice_version".
    QCoro::Task<ContactDiscoverySettings> save(bool discoverable) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// A new repository for each session identity.
std::shared_ptr<ContactDiscoveryRepository> makeContactDiscoveryRepository(Ref &ref);
inline const Provider<std::shared_ptr<ContactDiscoveryRepository>>
    contactDiscoveryRepositoryProvider(makeContactDiscoveryRepository);

} // namespace orvat
