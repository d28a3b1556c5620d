/*
 * Creates the push client on the engine's messenger and ties its end to the provider. The dispose
 * callback shares ownership, so the client still exists when it is disposed.
 */
#include "tim_push_client_provider.h"

#include "app/core/platform/platform_providers.h"
#include "native_tim_push_client.h"

namespace orvat {

std::shared_ptr<TimPushClient> createTimPushClient(BinaryMessenger *messenger)
{
    return std::make_shared<NativeTimPushClient>(TencentCloudChatPush(messenger));
}

std::shared_ptr<TimPushClient> makeTimPushClient(Ref &ref)
{
    std::shared_ptr<TimPushClient> client = createTimPushClient(ref.watch(engineMessengerProvider));
    ref.onDispose([client] { client->dispose(); });
    return client;
}

} // namespace orvat
