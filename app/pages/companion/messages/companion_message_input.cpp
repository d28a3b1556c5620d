#include "companion_message_input.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

CompanionMessageInput::CompanionMessageInput(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("companion-message-input"));
    setFont(OrvatTextStyles::bodyMedium.font());
    setPlaceholderText(QStringLiteral("输入服务沟通内容"));
    setAccessibleName(QStringLiteral("输入服务沟通内容"));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 10px;"
                                 " padding: 0 6px; background: %2; }"
                                 "QPlainTextEdit:focus { border-color: %3; }"
                                 "QPlainTextEdit:disabled { background: %4; }")
                      .arg(OrvatColors::outline.name(), OrvatColors::surface.name(),
                           OrvatColors::brand.name(), OrvatColors::pageBackground.name()));
    connect(document(), &QTextDocument::contentsChange, this,
            &CompanionMessageInput::contentsChanged);
    connect(this, &QPlainTextEdit::textChanged, this, &CompanionMessageInput::updateHeight);
    updateHeight();
}

QSize CompanionMessageInput::sizeHint() const
{
    return {240, height()};
}

QSize CompanionMessageInput::minimumSizeHint() const
{
    return {80, height()};
}

void CompanionMessageInput::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event) && composing()) {
        commitPreedit();
        event->accept();
        return;
    }
    if (isEnter(event)) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // A paragraph break: the plain text carries it as "\n".
            if (!isReadOnly())
                textCursor().insertText(QStringLiteral("\n"));
        } else {
            emit submitted();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CompanionMessageInput::inputMethodEvent(QInputMethodEvent *event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
    if (!composing() && m_pendingFrom >= 0)
        enforceLimit();
}

void CompanionMessageInput::commitPreedit()
{
    // The platform's input method commits its own text; without one (or when
    // it keeps the text) the shown composition is committed here.
    QGuiApplication::inputMethod()->commit();
    if (!composing())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    inputMethodEvent(&commit);
}

void CompanionMessageInput::contentsChanged(int position, int removed, int added)
{
    if (m_limiting)
        return;
    if (m_pendingFrom < 0) {
        m_pendingFrom = position;
        m_pendingTo = position + added;
    } else {
        if (position <= m_pendingTo)
            m_pendingTo = std::max(position, m_pendingTo - removed) + added;
        m_pendingFrom = std::min(m_pendingFrom, position);
        m_pendingTo = std::max(m_pendingTo, position + added);
    }
    if (!composing())
        enforceLimit();
}

void CompanionMessageInput::enforceLimit()
{
    const int from = m_pendingFrom;
    const int to = m_pendingTo;
    m_pendingFrom = m_pendingTo = -1;
    const QString text = toPlainText();
    const int excess = int(text.size()) - maxLength;
    if (excess <= 0)
        return;
    const int start = std::clamp(from, 0, int(text.size()));
    const int end = std::clamp(to, start, int(text.size()));
    // Back to a character boundary inside the new span; when the span cannot
    // give back enough, the text's end gives the rest.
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

void CompanionMessageInput::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void CompanionMessageInput::updateHeight()
{
    // The plain text layout measures the document in lines.
    qreal lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const qreal shown = std::clamp<qreal>(lines, 1, maxLines);
    const qreal line = QFontMetricsF(font()).lineSpacing();
    const QMargins margins = contentsMargins();
    const int target = int(std::ceil(shown * line + 2 * document()->documentMargin() +
                                     margins.top() + margins.bottom() + 2 * frameWidth()));
    if (target != height())
        setFixedHeight(target);
}

} // namespace orvat
