#pragma once

#include "app/services/chat_cache/chat_message_codec.h"
#include "framework/json/json.h"

namespace orvat::test {

// The stored payload as the cache first wrote it: built as a JSON tree, then
// dumped. Rows written that way are in users' caches, so the encoder of
// today must give the same bytes.
Json treeEncodedChatMessage(const ImMessage &message, const ChatCacheShareCodec &share = {});

} // namespace orvat::test
