#pragma once

// The chat cache's codec for content share cards, as the app wires it in
// (app/main/chat_wiring.cpp): the card's own JSON, and a card that does not
// read gives null.

#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/chat_message_codec.h"

#include <memory>
#include <optional>
#include <utility>

namespace orvat::fuzz {

inline ChatCacheShareCodec shareCardCodec()
{
    return {
        [](const ImContentShare &share) { return Json(share.toJson()); },
        [](const Json &value) -> std::shared_ptr<const ImContentShare> {
            std::optional<ImContentShare> share = ImContentShare::tryDecode(value);
            return share ? std::make_shared<const ImContentShare>(std::move(*share)) : nullptr;
        },
    };
}

} // namespace orvat::fuzz
