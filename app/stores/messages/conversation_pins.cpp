#include "conversation_pins.h"

#include "app/session/session_store.h"

namespace orvat {

QHash<QString, ConversationPin> ConversationPins::build()
{
    ref().watch(sessionIdentityProvider);
    return {};
}

void ConversationPins::offer(const ImConversationKey &key, bool pinned, qint64 version)
{
    if (key.targetId.trimmed().isEmpty())
        return;
    const QString text = key.value();
    const auto &current = state();
    const auto existing = current.constFind(text);
    const bool upgrade = existing != current.cend() && version == 0 && existing->version == 0 &&
                         !existing->pinned && pinned;
    if (existing != current.cend() && version <= existing->version && !upgrade)
        return;
    auto next = current;
    next.insert(text, ConversationPin{pinned, version});
    setState(std::move(next));
}

} // namespace orvat
