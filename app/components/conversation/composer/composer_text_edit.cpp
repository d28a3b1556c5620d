/*
 * Keeps a plain-text field and a mention controller in step and fits the field's height to its
 * content. Edits, cursor moves and selection changes push text and selection to the controller,
 * and the controller's changed signal pulls them back; m_syncing keeps one direction from setting
 * off the other. After a push or a pull the highlighter takes the controller's current mention
 * ranges. Enter passes the input-method check first, then the key handler, and last the line-break
 * code.
 */
#include "composer_text_edit.h"

#include "app/viewmodels/conversation/mention_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kMaxLines = 4;
const QColor kMentionColor(0x23, 0x7B, 0x5B);

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

class ComposerTextEdit::Highlighter : public QSyntaxHighlighter
{
public:
    explicit Highlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        m_format.setForeground(kMentionColor);
        m_format.setFontWeight(600);
        QColor background = kMentionColor;
        background.setAlpha(20);
        m_format.setBackground(background);
    }

    void setMentions(QList<ImMentionEntity> mentions)
    {
        // Pushes also come from plain cursor moves, so an unchanged list stops here and spares the
        // document a full reformat.
        if (mentions == m_mentions)
            return;
        m_mentions = std::move(mentions);
        rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // Mention offsets count from the start of the document, while setFormat counts from the
        // start of the block, so a mention is clipped to the block and shifted. With a block at 10
        // holding 5 characters, a mention at offset 8 of length 4 gives from 10 and to 12, which
        // formats 2 characters at 0.
        const qsizetype start = currentBlock().position();
        const qsizetype end = start + text.size();
        for (const ImMentionEntity &m : std::as_const(m_mentions)) {
            const qsizetype from = std::max(m.offset, start);
            const qsizetype to = std::min(m.offset + m.length, end);
            if (from < to)
                setFormat(int(from - start), int(to - from), m_format);
        }
    }

private:
    QTextCharFormat m_format;
    QList<ImMentionEntity> m_mentions;
};

ComposerTextEdit::ComposerTextEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_highlighter(new Highlighter(document()))
{
    setObjectName(QStringLiteral("im_text_input"));
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drops reach the composer through the window's drop channel; a file
    // drag must never type its path here.
    setAcceptDrops(false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        pushToController();
        updateHeight();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &ComposerTextEdit::pushToController);
    connect(this, &QTextEdit::selectionChanged, this, &ComposerTextEdit::pushToController);
    updateHeight();
}

void ComposerTextEdit::setController(ConversationMentionController *controller)
{
    if (controller == m_controller)
        return;
    // The old connection goes first, or changes in the former controller would still trigger
    // pulls. A null controller leaves the text as it is, and pushes then stop at their guard.
    disconnect(m_controllerChanged);
    m_controller = controller;
    if (m_controller) {
        m_controllerChanged = connect(m_controller, &ConversationMentionController::changed, this,
                                      &ComposerTextEdit::pullFromController);
        pullFromController();
    }
}

void ComposerTextEdit::pushToController()
{
    // The edits made by pullFromController raise the text and cursor signals that lead here;
    // pushing then would send back a value whose selection is not yet applied.
    if (m_syncing || !m_controller)
        return;
    const QTextCursor cursor = textCursor();
    TextEditingValue value;
    value.text = toPlainText();
    value.selection = {cursor.anchor(), cursor.position()};
    m_syncing = true;
    m_controller->setValue(value);
    m_syncing = false;
    // pullFromController ignores a changed signal raised inside setValue, so the new highlights
    // are fetched here.
    m_highlighter->setMentions(m_controller->highlights());
}

void ComposerTextEdit::pullFromController()
{
    if (m_syncing || !m_controller)
        return;
    m_syncing = true;
    const TextEditingValue &value = m_controller->value();
    const QString current = toPlainText();
    if (current != value.text) {
        // Only the changed span is replaced, as one undoable edit.
        const QString &next = value.text;
        const qsizetype shortest = std::min(current.size(), next.size());
        qsizetype prefix = 0;
        while (prefix < shortest && current.at(prefix) == next.at(prefix))
            ++prefix;
        // The suffix may use only what the prefix left of the shorter text, so the two never
        // overlap. From "aa" to "aaa" the prefix is 2 and the suffix 0, and one "a" is inserted at
        // 2.
        qsizetype suffix = 0;
        while (suffix < shortest - prefix &&
               current.at(current.size() - 1 - suffix) == next.at(next.size() - 1 - suffix)) {
            ++suffix;
        }
        QTextCursor edit(document());
        edit.setPosition(int(prefix));
        edit.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
        edit.insertText(next.mid(prefix, next.size() - suffix - prefix));
    }
    QTextCursor cursor = textCursor();
    const int length = int(value.text.size());
    // QTextCursor refuses positions outside the document, so an offset of -1 becomes 0 and one
    // past the end becomes the length. The anchor is set first to keep the selection's direction.
    cursor.setPosition(std::clamp(value.selection.baseOffset, 0, length));
    cursor.setPosition(std::clamp(value.selection.extentOffset, 0, length),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    m_syncing = false;
    m_highlighter->setMentions(m_controller->highlights());
    updateHeight();
}

void ComposerTextEdit::keyPressEvent(QKeyEvent *event)
{
    // This comes before the handler because text still being composed is not in toPlainText(); a
    // send now would leave it out.
    if (isEnter(event) && !m_preedit.isEmpty()) {
        commitPreedit();
        event->accept();
        return;
    }
    if ((isEnter(event) || event->key() == Qt::Key_Escape) && m_keyHandler && m_keyHandler(event)) {
        event->accept();
        return;
    }
    if (isEnter(event)) {
        // A paragraph break, also for Shift+Enter (which would otherwise
        // insert a line separator that the plain text does not carry).
        if (!isReadOnly())
            textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ComposerTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Stored before the base class runs, so that slots called during its edit read the current
    // preedit. A commit with no preedit string clears it.
    m_preedit = event->preeditString();
    QTextEdit::inputMethodEvent(event);
}

void ComposerTextEdit::commitPreedit()
{
    // The platform's input method commits its own text; without one (or when
    // it keeps the text) the shown composition is committed here.
    QGuiApplication::inputMethod()->commit();
    // An input method that answered commit() at once has already emptied m_preedit, and inserting
    // it again would double the text.
    if (m_preedit.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    inputMethodEvent(&commit);
}

void ComposerTextEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit focusGained();
}

void ComposerTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateHeight();
}

QSize ComposerTextEdit::sizeHint() const
{
    return {200, height()};
}

QSize ComposerTextEdit::minimumSizeHint() const
{
    return {80, height()};
}

void ComposerTextEdit::updateHeight()
{
    const qreal line = QFontMetricsF(font()).lineSpacing();
    const qreal margins = document()->documentMargin() * 2 + frameWidth() * 2;
    // The document's size includes both of its margins; they come off so that the clamp counts
    // lines alone. With a line spacing of 20, five lines give 100, are held to 80, and get the
    // margins added back.
    const qreal content =
        document()->documentLayout()->documentSize().height() - document()->documentMargin() * 2;
    const qreal shown = std::clamp(content, line, line * kMaxLines);
    const int target = int(std::ceil(shown + margins));
    // setFixedHeight causes another resizeEvent, which calls this again; the comparison ends that
    // loop.
    if (target != height())
        setFixedHeight(target);
}

} // namespace orvat
