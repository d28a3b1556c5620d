#pragma once

#include "im_conversation.h"

#include <QList>

namespace orvat {

// Pinned first, then newest (order time, else update time) first; equal
// entries keep their order. Entries with a blank target are dropped.
QList<ImConversation> sortImConversations(const QList<ImConversation> &conversations);

// `incoming` replaces entries of the same key value in `existing`; sorted.
QList<ImConversation> mergeImConversations(const QList<ImConversation> &existing,
                                           const QList<ImConversation> &incoming);

// Without the entries of those keys (blank-target keys name nothing); sorted.
QList<ImConversation> removeImConversations(const QList<ImConversation> &conversations,
                                            const QList<ImConversationKey> &keys);

} // namespace orvat
