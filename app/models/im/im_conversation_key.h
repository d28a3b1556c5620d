#pragma once

#include <QString>
#include <optional>

namespace orvat {

enum class ImConversationKind { c2c, group };

// "c2c" or "group": the kind's name in provider conversation ids and keys.
QString imConversationKindName(ImConversationKind kind);
std::optional<ImConversationKind> imConversationKindFromName(const QString &name);

// The identity of a conversation: its kind and target (the peer's IM user id
// or the IM group id). The target is kept as given; the SDK bridge trims ids
// once when it builds keys, so `value` and `isValid` agree for its keys.
struct ImConversationKey
{
    ImConversationKind kind = ImConversationKind::c2c;
    QString targetId;

    // The kind's name, ":" and the target id, unescaped: the key of every map,
    // cache and payload that names a conversation.
    QString value() const;
    // The target is not blank.
    bool isValid() const;

    friend bool operator==(const ImConversationKey &, const ImConversationKey &) = default;
};

} // namespace orvat
