/*
 * Computes a new search history from an old one, newest first, leaving the list passed in
 * untouched.
 */
#include "search_history.h"

namespace orvat {

QStringList searchHistoryAdding(const QStringList &history, const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return history;
    QStringList next{trimmed};
    for (const QString &entry : history) {
        // `next` already holds the new keyword, so a full history of 20 loses its last entry
        // unless the keyword was in it.
        if (next.size() >= kSearchHistoryLimit)
            break;
        if (entry != trimmed)
            next.append(entry);
    }
    return next;
}

QStringList searchHistoryRemoving(const QStringList &history, const QString &keyword)
{
    QStringList next;
    for (const QString &entry : history) {
        // Compared exactly, without trimming or ignoring case.
        if (entry != keyword)
            next.append(entry);
    }
    return next;
}

} // namespace orvat
