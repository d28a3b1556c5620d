#pragma once

#include "app/api/im/im_presence_transport.h"

#include <memory>

namespace orvat {

class V2TIMManager;

// Presence over the IM SDK: status queries, subscriptions and the SDK's
// pushed status changes of this transport's lifetime.
std::shared_ptr<ImPresenceTransport> createImPresenceTransport(std::shared_ptr<V2TIMManager> sdk);

} // namespace orvat
