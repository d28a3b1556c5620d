#pragma once

#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The one requester of runtime permissions, bound to the permission host of
// the current navigator and session, so a prompt of one account or screen
// never outlives it. A desktop asks for no runtime permission: nothing here
// prompts; the binding is kept so a platform that prompts can build on it.
class MobilePermissionRequester
{
public:
    // Hosts are known by an identity only.
    using Host = const void *;

    // The most recently attached host wins.
    void attach(Host host) { m_host = host; }
    // Detaches `host` only while it is the attached one.
    void detach(Host host);
    Host attachedHost() const { return m_host; }

private:
    Host m_host = nullptr;
};

inline const Provider<std::shared_ptr<MobilePermissionRequester>> mobilePermissionRequesterProvider(
    [](Ref &) { return std::make_shared<MobilePermissionRequester>(); });

} // namespace orvat
