#pragma once

#include "framework/state/provider.h"
#include "tim_push_client.h"

#include <memory>

namespace orvat {

class BinaryMessenger;

// The push client of this build: a NativeTimPushClient over the vendor's
// plug-in instance on `messenger`.
std::shared_ptr<TimPushClient> createTimPushClient(BinaryMessenger *messenger);

// Made by createTimPushClient; disposed with the provider.
std::shared_ptr<TimPushClient> makeTimPushClient(Ref &ref);
inline const Provider<std::shared_ptr<TimPushClient>> timPushClientProvider(makeTimPushClient);

} // namespace orvat
