#pragma once

#include <QString>
#include <initializer_list>
#include <optional>

namespace orvat {

// The first text that is present and not blank, trimmed; else empty.
QString firstNonEmpty(std::initializer_list<std::optional<QString>> texts);

// What an unread badge reads: empty (no badge) at 0 or below, "99+" above 99.
QString unreadBadgeText(qint64 count);

// A search field's text as the lists compare it: trimmed, lower-cased.
QString normalizedSearchQuery(const QString &text);

} // namespace orvat
