#pragma once

#include "chat_message_codec.h"
#include "encrypted_chat_read_cache.h"
#include "framework/state/provider.h"

#include <QSet>
#include <QString>
#include <memory>

namespace orvat {

// The application ships the chat read cache disabled; tests switch it on.
inline const Provider<ChatReadCacheMode> chatReadCacheModeProvider([](Ref &) {
    return ChatReadCacheMode::Disabled;
});

// How share cards are stored; nothing until the share card's codec is wired
// in at the root (messages then keep no card in the cache).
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
