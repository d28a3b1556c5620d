#pragma once

#include <QStringList>

namespace orvat {

inline constexpr int kSearchHistoryLimit = 20;

// `history` after a search for `keyword`: the trimmed keyword first, then the
// entries that differ from it, at most kSearchHistoryLimit. A blank keyword
// leaves the history as it is.
QStringList searchHistoryAdding(const QStringList &history, const QString &keyword);
// `history` without any entry equal to `keyword`.
QStringList searchHistoryRemoving(const QStringList &history, const QString &keyword);

} // namespace orvat
