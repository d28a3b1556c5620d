/*
 * Scans a text from left to right and returns the stretches that match a keyword.
 */
#include "search_highlight.h"

namespace orvat {

QList<SearchHighlightSpan> searchHighlightSpans(const QString &text, const QString &keyword)
{
    QList<SearchHighlightSpan> spans;
    // An empty keyword would match without moving `from` forward, and the loop would not end.
    if (keyword.isEmpty() || text.isEmpty())
        return spans;
    qsizetype from = 0;
    while (from <= text.size() - keyword.size()) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        spans.append({at, keyword.size()});
        // Continues behind the match: "aa" in "aaaa" gives starts 0 and 2, not 1.
        from = at + keyword.size();
    }
    return spans;
}

} // namespace orvat
