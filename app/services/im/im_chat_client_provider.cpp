/*
 * Builds the SDK manager and the chat client that the providers hand out. The client is put
 * together from watched providers, gets its caches before anyone can use it, and is closed down
 * together with its provider.
 */
#include "im_chat_client_provider.h"

#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/sdk/im_media_cache.h"
#include "app/services/im/sdk/im_message_payload_reader.h"
#include "app/services/im/sdk/im_message_payload_writer.h"
#include "app/services/im/sdk/tencent_im_chat_client.h"
#include "framework/async/spawn.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"

namespace orvat {

std::shared_ptr<V2TIMManager> makeImSdkManager(Ref &ref)
{
    const QString url = AppConfig::imServiceUrl();
    // Without a URL the provider holds null, and makeImChatClient() still builds its client around
    // that null manager.
    if (url.isEmpty())
        return nullptr;
    std::shared_ptr<Clock> clock = ref.watch(clockProvider);
    std::unique_ptr<V2TIMManager> sdk = createWebSocketImSdk(QUrl(url), *clock);
    // The SDK keeps a reference to the clock: keep the clock as long as the SDK.
    return std::shared_ptr<V2TIMManager>(sdk.release(),
                                         [clock](V2TIMManager *manager) { delete manager; });
}

std::shared_ptr<ImChatClient> makeImChatClient(Ref &ref)
{
    const Logger logger = ref.watch(loggerProvider);
    auto client = std::make_shared<TencentImChatClient>(
        ref.watch(imSdkManagerProvider), ref.watch(imMessagePayloadReaderProvider),
        ref.watch(imMessagePayloadWriterProvider), ref.watch(clockProvider), logger);
    client->attachReadCache(ref.watch(chatReadCacheProvider));
    client->useMediaCache(ref.watch(imMediaCacheProvider));
    // The callback holds the client by shared_ptr, so it is still alive when dispose() starts; the
    // task is detached because this plain lambda cannot await it.
    ref.onDispose([client, logger] {
        spawn(client->dispose(), QStringLiteral("im.client.dispose"), logger);
    });
    return client;
}

} // namespace orvat
