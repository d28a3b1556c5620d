/*
 * Turns comment text into wrapped lines that can be measured and painted without wrapping again.
 * The reply prefix and its highlight range are joined to the content first, then the cache either
 * returns a stored layout or builds one. Drawing uses the same line positions the height was
 * computed from, so a row's size and its paint agree.
 */
#include "comment_text_layout.h"

#include "app/constants/orvat_colors.h"
#include "app/viewmodels/post_detail/post_comment_order.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <cmath>

namespace orvat {

CommentDisplayText commentDisplayText(const QString &content,
                                      const std::optional<QString> &replyToName)
{
    if (!replyToName)
        return {content, -1, 0};
    // The prefix goes first, so its highlight offsets stay valid in the joined string.
    const ReplyPrefix prefix = replyPrefix(*replyToName);
    return {prefix.text + content, prefix.highlightStart, prefix.highlightLength};
}

void CommentTextLayout::draw(QPainter &painter, const QPointF &at) const
{
    if (!layout)
        return;
    for (int i = 0; i < shownLines && i < layout->lineCount(); ++i)
        layout->lineAt(i).draw(&painter, at);
}

CommentTextLayoutCache::CommentTextLayoutCache(QFont font, int maxEntries)
    : m_font(std::move(font))
    , m_maxEntries(std::max(1, maxEntries))
{}

const CommentTextLayout &CommentTextLayoutCache::layout(qint64 commentId,
                                                        const CommentDisplayText &text, int width,
                                                        bool expanded)
{
    const Key key{commentId, std::max(1, width), expanded};
    auto it = m_entries.find(key);
    // The text is not part of the key: changed content or a changed reply name finds the old
    // entry, fails this comparison and is rebuilt over it.
    if (it != m_entries.end() && it->text == text)
        return it->layout;
    // Only a new key can grow the table, so replacing stale text in a full cache drops nothing.
    if (it == m_entries.end() && m_entries.size() >= m_maxEntries)
        m_entries.clear();
    ++m_builds;
    Entry entry{text, build(text, key.width, expanded)};
    it = m_entries.insert(key, std::move(entry));
    return it->layout;
}

CommentTextLayout CommentTextLayoutCache::build(const CommentDisplayText &text, int width,
                                                bool expanded) const
{
    CommentTextLayout out;
    // A comment's own line breaks: QTextLayout breaks only at the separator.
    QString shown = text.text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    if (text.highlightStart >= 0 && text.highlightLength > 0) {
        QTextLayout::FormatRange range;
        range.start = text.highlightStart;
        range.length = text.highlightLength;
        range.format.setForeground(OrvatColors::brand);
        range.format.setFontWeight(QFont::Medium);
        layout->setFormats({range});
    }
    const qreal leading = QFontMetricsF(m_font).leading();
    qreal y = 0;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    layout->endLayout();

    const int lines = layout->lineCount();
    // With 6 lines, a clipped layout shows 4 and an expanded one 6; both report overflow, so an
    // expanded row can still offer to collapse.
    out.overflows = lines > CommentTextLayout::clippedLines;
    out.shownLines = expanded ? lines : std::min(lines, CommentTextLayout::clippedLines);
    qreal bottom = 0;
    if (out.shownLines > 0) {
        // Measured to the bottom of the last shown line, so no trailing leading is counted; a
        // bottom of 70.2 becomes 71.
        const QTextLine last = layout->lineAt(out.shownLines - 1);
        bottom = last.y() + last.height();
    }
    out.height = int(std::ceil(bottom));
    out.layout = std::move(layout);
    return out;
}

} // namespace orvat
