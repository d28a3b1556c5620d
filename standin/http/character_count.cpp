/*
 * Counts the grapheme clusters of a text, not its UTF-16 units.
 */
#include "character_count.h"

#include <QTextBoundaryFinder>

namespace orvat::standin {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The start is not reported as a boundary and the end is followed by -1, so empty text counts
    // 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace orvat::standin
