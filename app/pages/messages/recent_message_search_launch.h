#pragma once

#include "app/models/im/im_conversation_key.h"

class QWidget;

namespace orvat {

// Opens the history search of `key`'s conversation over `from`'s window, on
// the container of `from`'s provider scope. Returns at once; does nothing
// without a scope or a valid key.
void openRecentMessageSearch(QWidget *from, const ImConversationKey &key);

} // namespace orvat
