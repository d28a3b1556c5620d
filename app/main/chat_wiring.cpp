/*
 * Supplies the chat cache and the message sounds with values from the IM side. Most factories here
 * watch one provider and pass its value on, so a change there reaches the consumer through a
 * rebuild; the share codec alone depends on no provider. chatWiring() lists these overrides, then
 * appends the account's sound sources and the quiet-hours sources.
 */
#include "chat_wiring.h"

#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/message_sound/im_message_sound_account_sources.h"
#include "app/services/message_sound/im_message_sound_sources.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_alert_source.h"

namespace orvat {

namespace {

std::shared_ptr<ChatReadCache> encryptedChatReadCache(Ref &ref)
{
    // Watched and not read once, so a replaced encrypted cache also replaces the one behind
    // chatReadCacheProvider.
    return ref.watch(encryptedChatReadCacheProvider);
}

// A new client brings a new stream, which restarts the sound coordinator.
Stream<ImEvent> imClientEvents(Ref &ref)
{
    const std::shared_ptr<ImChatClient> client = ref.watch(imChatClientProvider);
    // With no client yet, the consumer gets a default-made stream in place of a null dereference;
    // the watch above brings the real one once a client exists.
    return client ? client->events() : Stream<ImEvent>();
}

ImConnectionState imConnectionState(Ref &ref)
{
    return ref.watch(imConnectionStateProvider);
}

// The card's own codec: pure, so it runs on the cache's worker thread too.
ChatCacheShareCodec shareCardCodec(Ref &)
{
    return {
        [](const ImContentShare &share) { return Json(share.toJson()); },
        [](const Json &value) -> std::shared_ptr<const ImContentShare> {
            // A value that does not decode becomes a null pointer, so callers must check before
            // they use the card. A decoded card is moved into a shared const object and cannot be
            // changed through it.
            std::optional<ImContentShare> share = ImContentShare::tryDecode(value);
            return share ? std::make_shared<const ImContentShare>(std::move(*share)) : nullptr;
        },
    };
}

// Ended private chats lose their cached history with the guard's verdict.
QSet<QString> endedPeers(Ref &ref)
{
    return ref.watch(c2cTerminatedPeersProvider);
}

} // namespace

std::vector<Override> chatWiring()
{
    std::vector<Override> wiring{
        chatReadCacheProvider.overrideWith(encryptedChatReadCache),
        chatCacheShareCodecProvider.overrideWith(shareCardCodec),
        chatReadCacheEndedPeersProvider.overrideWith(endedPeers),
        imMessageSoundEventsProvider.overrideWith(imClientEvents),
        imMessageSoundConnectionStateProvider.overrideWith(imConnectionState),
    };
    for (Override &source : accountMessageSoundSources())
        wiring.push_back(std::move(source));
    for (Override &source : pushQuietHoursAlertSources())
        wiring.push_back(std::move(source));
    return wiring;
}

} // namespace orvat
