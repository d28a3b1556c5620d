#pragma once

#include "app/services/app_links/app_link_receiver.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The receiver of share links from outside, over the router of the session
// that is current when a link comes and this build's share origin.
std::shared_ptr<AppLinkReceiver> makeAppLinkReceiver(Ref &ref);
// App-wide: started with the application's services, for its whole run.
inline const Provider<std::shared_ptr<AppLinkReceiver>>
    appLinkReceiverProvider(makeAppLinkReceiver);

} // namespace orvat
