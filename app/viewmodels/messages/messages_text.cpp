/*
 * Turns optional texts, unread counts and typed queries into the strings the message lists show or
 * compare.
 */
#include "messages_text.h"

namespace orvat {

QString firstNonEmpty(std::initializer_list<std::optional<QString>> texts)
{
    for (const auto &text : texts) {
        if (!text)
            continue;
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString unreadBadgeText(qint64 count)
{
    if (count <= 0)
        return {};
    // 99 still reads "99"; 100 is the first count shown as "99+".
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}

QString normalizedSearchQuery(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace orvat
