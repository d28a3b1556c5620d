/*
 * Keeps one text value in step with an attached editor, in both directions. The setters go through
 * setValue(), which stores the value, pushes it into the widget and then emits changed(). Edits in
 * the widget reach a pull method by signal, which rebuilds the value and emits changed() if it
 * differs. While a push runs, m_pushing makes the pull methods return, so the controller's own
 * writes are not taken for edits.
 */
#include "orvat_text_controller.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace orvat {

namespace {

// Brings both ends into the text separately, so a backward selection stays backward: with length
// 5, {9, -1} becomes {5, 0}.
TextSelection clampedTo(const TextSelection &selection, int length)
{
    TextSelection result = selection;
    result.baseOffset = std::clamp(selection.baseOffset, 0, length);
    result.extentOffset = std::clamp(selection.extentOffset, 0, length);
    return result;
}

} // namespace

OrvatTextController::OrvatTextController(const QString &text, QObject *parent)
    : QObject(parent)
{
    m_value.text = text;
    m_value.selection = TextSelection::collapsed(int(text.size()));
}

void OrvatTextController::setText(const QString &text)
{
    setValue({text, TextSelection::collapsed(int(text.size())), {}});
}

void OrvatTextController::setSelection(const TextSelection &selection)
{
    setValue({m_value.text, clampedTo(selection, int(m_value.text.size())), m_value.composing});
}

void OrvatTextController::setValue(const TextEditingValue &value)
{
    // An equal value stops here, so listeners that write the same value back do not start a loop.
    if (value == m_value)
        return;
    m_value = value;
    pushToEditor();
    emit changed();
}

void OrvatTextController::detach()
{
    // The handlers read whichever editor is current, so an old editor left connected would trigger
    // reads of the new one.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_lineEdit = nullptr;
    m_plainTextEdit = nullptr;
}

void OrvatTextController::attach(QLineEdit *editor)
{
    detach();
    m_lineEdit = editor;
    // The controller's value wins: it overwrites what the editor held before any signal is
    // connected. The pointer must be set first, as the push picks its target by it.
    pushToEditor();
    m_connections << connect(editor, &QLineEdit::textChanged, this,
                             &OrvatTextController::pullFromLineEdit);
    m_connections << connect(editor, &QLineEdit::cursorPositionChanged, this,
                             &OrvatTextController::pullFromLineEdit);
    m_connections << connect(editor, &QLineEdit::selectionChanged, this,
                             &OrvatTextController::pullFromLineEdit);
}

void OrvatTextController::attach(QPlainTextEdit *editor)
{
    detach();
    m_plainTextEdit = editor;
    pushToEditor();
    m_connections << connect(editor, &QPlainTextEdit::textChanged, this,
                             &OrvatTextController::pullFromPlainTextEdit);
    m_connections << connect(editor, &QPlainTextEdit::cursorPositionChanged, this,
                             &OrvatTextController::pullFromPlainTextEdit);
}

void OrvatTextController::pushToEditor()
{
    if (m_pushing)
        return;
    m_pushing = true;
    const int start = m_value.selection.start();
    const int end = m_value.selection.end();
    if (m_lineEdit) {
        // Setting the text resets the widget's undo history, so it is skipped when only the
        // selection changed.
        if (m_lineEdit->text() != m_value.text)
            m_lineEdit->setText(m_value.text);
        // QLineEdit takes a start and a signed length. A selection from 5 back to 2 becomes start
        // 5, length -3, which leaves the caret at 2.
        if (m_value.selection.isCollapsed())
            m_lineEdit->setCursorPosition(end);
        else
            m_lineEdit->setSelection(m_value.selection.baseOffset,
                                     m_value.selection.extentOffset - m_value.selection.baseOffset);
    } else if (m_plainTextEdit) {
        if (m_plainTextEdit->toPlainText() != m_value.text)
            m_plainTextEdit->setPlainText(m_value.text);
        QTextCursor cursor = m_plainTextEdit->textCursor();
        // The first move sets the anchor and the second, keeping it, moves only the caret, so the
        // direction of the selection survives.
        cursor.setPosition(m_value.selection.baseOffset >= 0 ? m_value.selection.baseOffset
                                                             : start);
        cursor.setPosition(m_value.selection.extentOffset >= 0 ? m_value.selection.extentOffset
                                                               : end,
                           QTextCursor::KeepAnchor);
        m_plainTextEdit->setTextCursor(cursor);
    }
    m_pushing = false;
}

void OrvatTextController::pullFromLineEdit()
{
    if (m_pushing || !m_lineEdit)
        return;
    TextEditingValue value;
    value.text = m_lineEdit->text();
    if (m_lineEdit->hasSelectedText()) {
        // QLineEdit reports the lower end whatever the direction: dragging from 5 back to 2 gives
        // start 2, end 5 and the caret at 2, hence {5, 2}.
        const int start = m_lineEdit->selectionStart();
        const int end = start + int(m_lineEdit->selectedText().size());
        // The caret is where the selection was extended to.
        value.selection = m_lineEdit->cursorPosition() == start ? TextSelection{end, start}
                                                                : TextSelection{start, end};
    } else {
        value.selection = TextSelection::collapsed(m_lineEdit->cursorPosition());
    }
    // One keystroke can fire several of the connected signals; the later ones find nothing new and
    // end here.
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

void OrvatTextController::pullFromPlainTextEdit()
{
    if (m_pushing || !m_plainTextEdit)
        return;
    const QTextCursor cursor = m_plainTextEdit->textCursor();
    TextEditingValue value;
    value.text = m_plainTextEdit->toPlainText();
    value.selection = {cursor.anchor(), cursor.position()};
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

} // namespace orvat
