#include "orvat_limited_text_edit.h"

#include <QInputMethodEvent>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace orvat {

OrvatLimitedTextEdit::OrvatLimitedTextEdit(int lengthLimit, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_lengthLimit(lengthLimit)
{
    // A composition lives outside the document; the change its commit makes
    // is told apart from the text around it by comparing with m_checked, as
    // the document may report the whole block as changed.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_limiting && !composing())
            enforceLimit();
    });
}

void OrvatLimitedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
    if (!composing())
        enforceLimit();
}

void OrvatLimitedTextEdit::enforceLimit()
{
    const QString before = m_checked;
    const QString text = toPlainText();
    m_checked = text;
    const int excess = int(text.size()) - m_lengthLimit;
    if (excess <= 0)
        return;
    // The span entered: what lies between the parts the text still shares
    // with the one last checked.
    const int shared = int(std::min(before.size(), text.size()));
    int start = 0;
    while (start < shared && before.at(start) == text.at(start))
        ++start;
    int tail = 0;
    while (tail < shared - start &&
           before.at(before.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    const int end = int(text.size()) - tail;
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
    if (after.size() > m_lengthLimit) {
        int keep = m_lengthLimit;
        if (after.at(keep - 1).isHighSurrogate())
            --keep;
        cursor.setPosition(keep);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_limiting = false;
    m_checked = toPlainText();
    QTextCursor caret = textCursor();
    caret.setPosition(std::min<int>(keepUntil, int(m_checked.size())));
    setTextCursor(caret);
}

} // namespace orvat
