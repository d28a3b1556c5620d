#pragma once

#include "app/models/share/share_presentation.h"
#include "app/models/share/share_target.h"

#include <optional>

namespace orvat {

enum class ChatSharePreviewState {
    publicSummary, // the card may be shown in full
    restricted,    // only a placeholder may be shown
    unavailable,
};

// The card of a share link found in chat text, as the public resolver gives it.
struct ChatSharePreview
{
    ChatSharePreviewState state = ChatSharePreviewState::unavailable;
    std::optional<ShareTarget> target;             // what the link opens
    std::optional<SharePresentation> presentation; // public cards only

    // The resolver's `data`: an available share with a post, creator or
    // community target of a positive id and a known disclosure; anything else
    // is unavailable. Throws FormatException when `data` is not an object.
    static ChatSharePreview fromJson(const Json &data);

    friend bool operator==(const ChatSharePreview &, const ChatSharePreview &) = default;
};

} // namespace orvat
