/*
 * Converts a conversation's identity to and from text, so that group and one-to-one chats with the
 * same target id get different keys.
 */
#include "im_conversation_key.h"

namespace orvat {

QString imConversationKindName(ImConversationKind kind)
{
    return kind == ImConversationKind::group ? QStringLiteral("group") : QStringLiteral("c2c");
}

std::optional<ImConversationKind> imConversationKindFromName(const QString &name)
{
    if (name == QLatin1String("c2c"))
        return ImConversationKind::c2c;
    if (name == QLatin1String("group"))
        return ImConversationKind::group;
    // Matching is exact and case-sensitive, so "Group" or an empty name yields no kind.
    return std::nullopt;
}

QString ImConversationKey::value() const
{
    return imConversationKindName(kind) + QLatin1Char(':') + targetId;
}

bool ImConversationKey::isValid() const
{
    return !targetId.trimmed().isEmpty();
}

} // namespace orvat
