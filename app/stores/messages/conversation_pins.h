#pragma once

#include "app/models/im/im_conversation_key.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>

namespace orvat {

struct ConversationPin
{
    bool pinned = false;
    qint64 version = 0;

    friend bool operator==(const ConversationPin &, const ConversationPin &) = default;
};

// The pinned flag each conversation should have, as the user or the service
// last set it, keyed by the conversation key's text. Rebuilt empty for every
// session identity.
class ConversationPins : public Notifier<QHash<QString, ConversationPin>>
{
public:
    // Kept when there is no entry yet or `version` is newer; at version 0 a
    // pin also replaces an unpinned entry of version 0. Keys with a blank
    // target id are ignored.
    void offer(const ImConversationKey &key, bool pinned, qint64 version);

protected:
    QHash<QString, ConversationPin> build() override;
};

inline const NotifierProvider<ConversationPins> conversationPinsProvider;

} // namespace orvat
