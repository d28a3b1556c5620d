#pragma once

#include "chat_message_codec.h"
#include "encrypted_chat_read_cache.h"
#include "framework/state/provider.h"

#include <QSet>
#include <QString>
#include <memory>

namespace orvat {

// What this build ships: on, unless configured with
// -DSORVANE_CHAT_READ_CACHE=OFF (a chat then shows only its newest messages).
ChatReadCacheMode shippedChatReadCacheMode();
inline const Provider<ChatReadCacheMode> chatReadCacheModeProvider([](Ref &) {
    return shippedChatReadCacheMode();
});

// How share cards are stored; the root wires in the card's own codec
// (without it, messages keep no card in the cache).
inline const Provider<ChatCacheShareCodec> chatCacheShareCodecProvider([](Ref &) {
    return ChatCacheShareCodec{};
});

// The IM user ids of the private chats that ended (the C2C guard's set); the
// root overrides it. Every peer in each new set has its conversation cleared.
inline const Provider<QSet<QString>> chatReadCacheEndedPeersProvider([](Ref &) {
    return QSet<QString>();
});

// The app's one chat read cache: configured for the signed-in account (none
// once a sign-out starts), closed with the provider.
std::shared_ptr<EncryptedChatReadCache> makeEncryptedChatReadCache(Ref &ref);
inline const Provider<std::shared_ptr<EncryptedChatReadCache>>
    encryptedChatReadCacheProvider(makeEncryptedChatReadCache);

} // namespace orvat
