/*
 * A plain text field that grows with its content and turns Enter into a signal. Key presses are
 * sorted into three cases: finishing a composition, breaking the line or submitting. Every text
 * change and every resize recomputes the fixed height from the laid-out lines, and the size hints
 * report that height back to the surrounding layout.
 */
#include "companion_message_input.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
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
    : OrvatLimitedTextEdit(maxLength, parent)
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
    connect(this, &QPlainTextEdit::textChanged, this, &CompanionMessageInput::updateHeight);
    // No textChanged has arrived yet, so the empty field gets its one-line height here.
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
    // This test has to come before the plain Enter case: otherwise the key that finishes a
    // composition would also emit submitted().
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

void CompanionMessageInput::commitPreedit()
{
    // The platform's input method commits its own text; without one (or when
    // it keeps the text) the shown composition is committed here.
    QGuiApplication::inputMethod()->commit();
    if (!composing())
        return;
    // The event carries an empty preedit string and the old one as its commit string, so the
    // composition is replaced by real text and not doubled.
    QInputMethodEvent commit;
    commit.setCommitString(preedit());
    inputMethodEvent(&commit);
}

// A new width can wrap the text differently and so change the number of lines.
void CompanionMessageInput::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void CompanionMessageInput::updateHeight()
{
    // The plain text layout measures the document in lines.
    qreal lines = 0;
    // Counts wrapped lines, not paragraphs. A block that has not been laid out reports 0 lines and
    // is counted as 1.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Six lines are shown as 4 and the rest scrolls; the field never shrinks below 1.
    const qreal shown = std::clamp<qreal>(lines, 1, maxLines);
    const qreal line = QFontMetricsF(font()).lineSpacing();
    const QMargins margins = contentsMargins();
    const int target = int(std::ceil(shown * line + 2 * document()->documentMargin() +
                                     margins.top() + margins.bottom() + 2 * frameWidth()));
    // Setting the height triggers resizeEvent, which calls this method again. The second pass
    // finds the same target and stops here, which ends the recursion.
    if (target != height())
        setFixedHeight(target);
}

} // namespace orvat
