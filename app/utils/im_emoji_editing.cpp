/*
 * Turns an edit into a new value in two steps: the selection is first widened to whole clusters,
 * then text is replaced or removed between those bounds. The input value is never modified.
 */
#include "im_emoji_editing.h"

#include <QTextBoundaryFinder>

namespace orvat {

namespace {

struct Bounds
{
    int start;
    int end;
};

Bounds selectionBounds(const TextEditingValue &value)
{
    const int length = int(value.text.size());
    const int start = value.selection.start();
    const int end = value.selection.end();
    if (start < 0 || end < 0 || end > length)
        return {length, length};

    // With "a" and a two-unit emoji the clusters are 0-1 and 1-3. A caret at 2 moves to 3, both
    // bounds alike, so nothing becomes selected; a selection from 2 to 3 grows to 1-3.
    const bool collapsed = start == end;
    Bounds bounds{start, end};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value.text);
    qsizetype clusterStart = 0;
    for (qsizetype clusterEnd = finder.toNextBoundary(); clusterEnd >= 0;
         clusterEnd = finder.toNextBoundary()) {
        if (clusterStart < start && start < clusterEnd)
            bounds.start = int(collapsed ? clusterEnd : clusterStart);
        if (clusterStart < end && end < clusterEnd)
            bounds.end = int(clusterEnd);
        if (clusterEnd >= end)
            break;
        clusterStart = clusterEnd;
    }
    return bounds;
}

// The default TextRange is "none", so an edit also ends any composing range, whose offsets would
// no longer fit the text.
TextEditingValue withCaret(QString text, int caret)
{
    return TextEditingValue{std::move(text), TextSelection::collapsed(caret), TextRange{}};
}

} // namespace

TextEditingValue replaceImEmojiSelection(const TextEditingValue &value, const QString &emoji)
{
    const auto [start, end] = selectionBounds(value);
    QString text = value.text;
    text.replace(start, end - start, emoji);
    return withCaret(std::move(text), start + int(emoji.size()));
}

TextEditingValue deleteImEmojiSelection(const TextEditingValue &value)
{
    const auto [start, end] = selectionBounds(value);
    if (start != end) {
        QString text = value.text;
        text.remove(start, end - start);
        return withCaret(std::move(text), start);
    }
    if (start == 0)
        return value;

    // The text is cut at the caret, so the last boundary before its end is the start of the
    // character to delete.
    const QString before = value.text.left(start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, before);
    finder.toEnd();
    const int clusterStart = int(std::max<qsizetype>(finder.toPreviousBoundary(), 0));
    QString text = value.text;
    text.remove(clusterStart, start - clusterStart);
    return withCaret(std::move(text), clusterStart);
}

} // namespace orvat
