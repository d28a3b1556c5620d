#include "publish_post_text_edit.h"

#include "app/constants/orvat_text_styles.h"

#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace orvat {

PublishPostTextEdit::PublishPostTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("publish-post-text"));
    setFont(OrvatTextStyles::bodyMedium.font());
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("分享你的想法…"));
    setAccessibleName(QStringLiteral("分享你的想法…"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChange, this,
            &PublishPostTextEdit::contentsChanged);
}

QSize PublishPostTextEdit::sizeHint() const
{
    const int lines = minLines + 2;
    return {320, lines * fontMetrics().lineSpacing() + 24};
}

QSize PublishPostTextEdit::minimumSizeHint() const
{
    return {120, minLines * fontMetrics().lineSpacing() + 24};
}

void PublishPostTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
    if (!composing() && m_pendingFrom >= 0)
        enforceLimit(m_pendingFrom, m_pendingTo - m_pendingFrom);
}

void PublishPostTextEdit::contentsChanged(int position, int removed, int added)
{
    if (m_limiting)
        return;
    // Track the span entered since the last check: the limit cuts from there.
    if (m_pendingFrom < 0) {
        m_pendingFrom = position;
        m_pendingTo = position + added;
    } else {
        if (position <= m_pendingTo)
            m_pendingTo = std::max(position, m_pendingTo - removed) + added;
        m_pendingFrom = std::min(m_pendingFrom, position);
        m_pendingTo = std::max(m_pendingTo, position + added);
    }
    if (composing())
        return;
    enforceLimit(m_pendingFrom, m_pendingTo - m_pendingFrom);
}

void PublishPostTextEdit::enforceLimit(int position, int added)
{
    m_pendingFrom = m_pendingTo = -1;
    const QString text = toPlainText();
    const int excess = int(text.size()) - maxLength;
    if (excess <= 0)
        return;
    const int start = std::clamp(position, 0, int(text.size()));
    const int end = std::clamp(position + added, start, int(text.size()));
    // Cut back to a character boundary inside the new span; if the span is too
    // short to give back enough (a replace), the text's end gives the rest.
    int keepUntil = std::max(start, end - excess);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(keepUntil);
    if (!finder.isAtBoundary())
        keepUntil = std::max<int>(start, int(finder.toPreviousBoundary()));
    m_limiting = true;
    QTextCursor cursor(document());
    cursor.setPosition(keepUntil);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const QString after = toPlainText();
    if (after.size() > maxLength) {
        int keep = maxLength;
        if (after.at(keep - 1).isHighSurrogate())
            --keep;
        cursor.setPosition(keep);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_limiting = false;
    QTextCursor caret = textCursor();
    caret.setPosition(std::min<int>(keepUntil, int(toPlainText().size())));
    setTextCursor(caret);
}

} // namespace orvat
