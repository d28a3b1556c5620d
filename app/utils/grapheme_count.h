#pragma once

#include <QString>

namespace orvat {

// User-perceived characters of `text` (extended grapheme clusters): an emoji
// with a skin-tone modifier, a flag or a joiner sequence counts as one.
int graphemeCount(const QString &text);

// The first `limit` user-perceived characters of `text`.
QString leadingGraphemes(const QString &text, int limit);

} // namespace orvat
