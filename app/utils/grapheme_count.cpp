/*
 * Walks the text once from boundary to boundary; counting and cutting share that walk, so both
 * agree on what one character is.
 */
#include "grapheme_count.h"

#include <QTextBoundaryFinder>

namespace orvat {

namespace {

// The offset behind the `limit`-th cluster, or -1 when the text has fewer.
qsizetype endOfCluster(const QString &text, int limit, int *count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        ++clusters;
        if (clusters == limit) {
            *count = clusters;
            return at;
        }
    }
    *count = clusters;
    return -1;
}

} // namespace

int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    // Clusters count up from 1, so a limit of -1 is never met and the walk reaches the end.
    endOfCluster(text, -1, &count);
    return count;
}

QString leadingGraphemes(const QString &text, int limit)
{
    if (limit <= 0)
        return {};
    int count = 0;
    const qsizetype end = endOfCluster(text, limit, &count);
    // A negative end means the text is shorter than the limit and is returned whole.
    return end < 0 ? text : text.left(end);
}

} // namespace orvat
