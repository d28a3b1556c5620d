#pragma once

#include "app/api/im/chat_read_cache.h"
#include "app/api/im/im_chat_client.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

class V2TIMManager;

// The IM SDK of this run: over the IM service's local WebSocket when the
// build names one (SORVANE_IM_SERVICE_URL), else none, and then the IM
// service is unavailable. Tests override it with an in-process SDK.
std::shared_ptr<V2TIMManager> makeImSdkManager(Ref &ref);
inline const Provider<std::shared_ptr<V2TIMManager>> imSdkManagerProvider(makeImSdkManager);

// The encrypted message cache the IM client writes to; none until the chat
// cache is wired in.
inline const Provider<std::shared_ptr<ChatReadCache>> chatReadCacheProvider([](Ref &) {
    return std::shared_ptr<ChatReadCache>();
});

// The one IM client of the app, with the chat read cache attached; disposed
// with the provider.
std::shared_ptr<ImChatClient> makeImChatClient(Ref &ref);
inline const Provider<std::shared_ptr<ImChatClient>> imChatClientProvider(makeImChatClient);

} // namespace orvat
