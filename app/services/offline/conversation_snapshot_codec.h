#pragma once

#include "app/models/im/im_conversation.h"
#include "framework/json/json.h"

#include <QList>

namespace orvat {

// The conversation list as the display cache stores it: an array of
// {kind, id, title, avatar, last, unread, updated, message_at, sort_at,
// pinned, mention}, times as UTC ISO-8601 text.
OrderedJson encodeConversationSnapshot(const QList<ImConversation> &conversations);

// Throws JsonTypeError for a value of the wrong shape and FormatException
// "conversation identity" for an item without a usable kind and id; the caller
// then ignores the stored copy.
QList<ImConversation> decodeConversationSnapshot(const Json &value);

} // namespace orvat
