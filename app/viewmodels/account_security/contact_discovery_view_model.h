#pragma once

#include "app/api/friend/contact_discovery_repository.h"
#include "app/models/friend/contact_discovery_settings.h"
#include "app/session/session_isolated_async_notifier.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// May people who saved my phone number find me through their address book:
// the account's own switch at the service, for the signed-in account, while
// a screen shows it. Settings under a notice version other than this
// client's load as they are (they read "已关闭"), so consent can still be
// taken back.
class ContactDiscoveryViewModel
    : public AutoDisposeSessionIsolatedAsyncNotifier<ContactDiscoverySettings>
{
public:
    // Ignored while loading. Otherwise as the post visibility: loading with
    // the previous value, then the saved settings; a failure shows beside
    // the previous value and is rethrown; nothing after a session change.
    QCoro::Task<> save(bool discoverable);

protected:
    QCoro::Task<ContactDiscoverySettings> fetchForSession() override;

private:
    static QCoro::Task<ContactDiscoverySettings>
    fetching(std::shared_ptr<ContactDiscoveryRepository> repository);
    static QCoro::Task<> saving(ContactDiscoveryViewModel *self, NotifierLifetime alive,
                                SessionIdentity identity,
                                AsyncValue<ContactDiscoverySettings> previous,
                                std::shared_ptr<ContactDiscoveryRepository> repository,
                                bool discoverable);
    static QCoro::Task<> ignored();
};

inline const AsyncNotifierProvider<ContactDiscoveryViewModel>
    contactDiscoveryViewModelProvider(AutoDispose);

} // namespace orvat
