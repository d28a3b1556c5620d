#include "chat_wiring.h"

#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/message_sound/im_message_sound_account_sources.h"
#include "app/services/message_sound/im_message_sound_sources.h"

namespace orvat {

namespace {

std::shared_ptr<ChatReadCache> encryptedChatReadCache(Ref &ref)
{
    return ref.watch(encryptedChatReadCacheProvider);
}

// A new client brings a new stream, which restarts the sound coordinator.
Stream<ImEvent> imClientEvents(Ref &ref)
{
    const std::shared_ptr<ImChatClient> client = ref.watch(imChatClientProvider);
    return client ? client->events() : Stream<ImEvent>();
}

ImConnectionState imConnectionState(Ref &ref)
{
    return ref.watch(imConnectionStateProvider);
}

} // namespace

std::vector<Override> chatWiring()
{
    std::vector<Override> wiring{
        chatReadCacheProvider.overrideWith(encryptedChatReadCache),
        imMessageSoundEventsProvider.overrideWith(imClientEvents),
        imMessageSoundConnectionStateProvider.overrideWith(imConnectionState),
    };
    for (Override &source : accountMessageSoundSources())
        wiring.push_back(std::move(source));
    return wiring;
}

} // namespace orvat
