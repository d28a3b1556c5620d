#pragma once

#include <QList>
#include <QString>

namespace orvat {

// A stretch of a text, in UTF-16 units of that text.
struct SearchHighlightSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const SearchHighlightSpan &, const SearchHighlightSpan &) = default;
};

// Every occurrence of `keyword` in `text`, case ignored, left to right and
// without overlap. Found in the text itself rather than in lowered copies:
// lowering may change a length ("İ" becomes two units), and spans found in a
// copy would then cut the shown text in the wrong places. Nothing for an
// empty keyword.
QList<SearchHighlightSpan> searchHighlightSpans(const QString &text, const QString &keyword);

} // namespace orvat
