/*
 * Lets the user write a comment or a reply and hands the text on through a signal. The text field
 * turns Enter into send requests or line breaks, caps the length and grows with its content; the
 * composer around it holds the reply banner and the send button. Enter and the button meet in one
 * send step, which drops blank text and anything sent during a submission. Text, reply and
 * submitting changes all pass through one refresh of hint, button and spinner. Sending neither
 * starts the submitting state nor clears the field; both are set from outside.
 */
#include "post_comment_composer.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace orvat {

namespace {

constexpr int kFieldPadding = 8;

// Busy is kept apart from enabled: during a submission the button is disabled but keeps the brand
// fill and hides its label, leaving room for the spinner laid over it.
class SendButton : public QAbstractButton
{
public:
    explicit SendButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("发送"));
        setAccessibleName(QStringLiteral("发送"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(OrvatTextStyles::labelMedium.font());
    }
    QSize sizeHint() const override { return {60, 36}; }
    void setBusy(bool busy)
    {
        m_busy = busy;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() || m_busy ? OrvatColors::brand : OrvatColors::outline);
        // Radius 18 is half the hinted height of 36, which makes the ends fully round.
        painter.drawRoundedRect(box, 18, 18);
        if (!m_busy) {
            painter.setPen(isEnabled() ? OrvatColors::surface : OrvatColors::secondaryText);
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::text, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 17, 17);
        }
    }

private:
    bool m_busy = false;
};

class CancelButton : public QAbstractButton
{
public:
    explicit CancelButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setToolTip(QStringLiteral("取消回复"));
        setAccessibleName(QStringLiteral("取消回复"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap));
        // In the hinted 28 by 28 box an inset of 9 leaves a cross 10 wide in the middle.
        const QRectF box = QRectF(rect()).adjusted(9, 9, -9, -9);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

CommentComposerEdit::CommentComposerEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("comment-composer-field"));
    setFont(OrvatTextStyles::bodyMedium.font());
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(kFieldPadding);
    // The composer paints the rounded field behind the text.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    // Height is fixed to the size hint, so the field grows or shrinks when updateGeometry makes
    // the layout ask for the hint again.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Trimming changes the text and so re-enters this slot; m_limiting ends the inner call
        // early.
        limitLength();
        updateGeometry();
    });
}

void CommentComposerEdit::setMaxLines(int lines)
{
    // wantedHeight clamps between 1 and this value, and std::clamp needs an upper bound that is
    // not below the lower one.
    lines = std::max(1, lines);
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    updateGeometry();
}

int CommentComposerEdit::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

int CommentComposerEdit::wantedHeight() const
{
    // Visual lines of the wrapped text (each block may wrap into several).
    int lines = 0;
    // A block that is not laid out yet reports no lines and still counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, m_maxLines);
    // Three lines of 20 pixels give 3 * 20 + 2 * 8 + 2 = 78; text past m_maxLines scrolls instead.
    return lines * lineHeight() + 2 * kFieldPadding + 2;
}

QSize CommentComposerEdit::sizeHint() const
{
    return {200, wantedHeight()};
}

QSize CommentComposerEdit::minimumSizeHint() const
{
    return {80, wantedHeight()};
}

void CommentComposerEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && composing()) {
        // The input method's own Enter: commit what it composed, send nothing.
        const QString committed = m_preedit;
        // The base class is called directly below, bypassing the override that tracks the preedit
        // text, so it has to be cleared by hand.
        m_preedit.clear();
        QInputMethodEvent commit;
        commit.setCommitString(committed);
        QPlainTextEdit::inputMethodEvent(&commit);
        event->accept();
        return;
    }
    // Tested before sending, so Shift gives a line break even with Ctrl or Alt held too; without
    // Shift, those two leave Enter to the base class.
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit sendRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommentComposerEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Recorded on each event, so one with an empty preedit string also resets the stored copy.
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
}

void CommentComposerEdit::limitLength()
{
    if (m_limiting)
        return;
    const QString text = toPlainText();
    if (text.size() <= maxLength)
        return;
    m_limiting = true;
    // Never split a surrogate pair at the limit.
    int keep = maxLength;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    // toPlainText has one character per document position, so `keep` works as a cursor position
    // too. The tail is what gets cut, even when the excess was pasted in the middle. A separate
    // cursor leaves the user's caret alone unless it stood in the removed part.
    QTextCursor cursor(document());
    cursor.setPosition(keep);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_limiting = false;
}

PostCommentComposer::PostCommentComposer(QWidget *parent)
    : QWidget(parent)
    , m_banner(new QWidget(this))
    , m_bannerText(new OrvatLabel(m_banner))
    , m_cancel(new CancelButton(m_banner))
    , m_edit(new CommentComposerEdit(this))
    , m_send(new SendButton(this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::surface, 16, m_send))
{
    setObjectName(QStringLiteral("comment-composer"));
    m_banner->setObjectName(QStringLiteral("comment-reply-banner"));
    m_cancel->setObjectName(QStringLiteral("comment-reply-cancel"));
    m_send->setObjectName(QStringLiteral("comment-send"));
    m_bannerText->setFont(OrvatTextStyles::bodySmall.font());
    m_bannerText->setMinimumWidth(0);
    // A long name is squeezed into the space left rather than widening the composer.
    m_bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 4, 8, 0);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(m_cancel);
    m_banner->hide();

    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(16, 8, 16, 8);
    inputRow->setSpacing(8);
    inputRow->addWidget(m_edit, 1, Qt::AlignBottom);
    // Bottom alignment keeps the button level with the last line as the field grows.
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner);
    column->addLayout(inputRow);

    // Centred in the hinted 60 by 36 button: (60 - 16) / 2 = 22 and (36 - 16) / 2 = 10.
    m_spinner->setGeometry(22, 10, 16, 16);
    m_spinner->hide();
    // The field connected its own slot to this signal first, so the length is already cut when
    // this one reads the text.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        refresh();
        emit heightChanged();
    });
    connect(m_edit, &CommentComposerEdit::sendRequested, this, &PostCommentComposer::send);
    connect(m_send, &QAbstractButton::clicked, this, &PostCommentComposer::send);
    connect(m_cancel, &QAbstractButton::clicked, this, &PostCommentComposer::cancelReplyRequested);
    refresh();
}

void PostCommentComposer::setReplyTarget(const std::optional<QString> &name)
{
    m_replying = name.has_value();
    const QString text = name ? QStringLiteral("回复 ") + *name : QString();
    if (m_bannerText->text() != text)
        m_bannerText->setText(text);
    // True when the banner disagrees with the wanted state: hidden while replying, or shown while
    // not. isHidden reports the banner's own flag, whereas isVisible would also be false whenever
    // the window is not shown.
    if (m_banner->isHidden() == m_replying) {
        m_banner->setVisible(m_replying);
        emit heightChanged();
    }
    refresh();
}

QString PostCommentComposer::replyBannerText() const
{
    return m_replying ? m_bannerText->text() : QString();
}

void PostCommentComposer::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    refresh();
}

void PostCommentComposer::setMaxLines(int lines)
{
    m_edit->setMaxLines(lines);
    emit heightChanged();
}

QString PostCommentComposer::text() const
{
    return m_edit->toPlainText();
}

void PostCommentComposer::clearText()
{
    m_edit->clear();
}

void PostCommentComposer::focusEditor()
{
    m_edit->setFocus(Qt::OtherFocusReason);
}

void PostCommentComposer::refresh()
{
    const QString hint =
        m_replying ? QStringLiteral("回复评论...") : QStringLiteral("写下你的评论...");
    if (m_edit->placeholderText() != hint) {
        m_edit->setPlaceholderText(hint);
        m_edit->setAccessibleName(hint);
    }
    // Trimming is only for the test; send passes the text on with its outer spaces.
    m_send->setEnabled(!m_submitting && !text().trimmed().isEmpty());
    static_cast<SendButton *>(m_send)->setBusy(m_submitting);
    m_send->setAccessibleDescription(m_submitting ? QStringLiteral("发送中") : QString());
    m_spinner->setVisible(m_submitting);
}

void PostCommentComposer::send()
{
    // Enter in the field does not go through the button, whose disabled state cannot stop it, so
    // the test is repeated here.
    if (m_submitting || text().trimmed().isEmpty())
        return;
    emit sendRequested(text());
}

void PostCommentComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    painter.setPen(OrvatColors::outline);
    painter.drawLine(0, 0, width(), 0);
    // Widened by a pixel so that the outline falls just outside the field's own rectangle.
    const QRect field = m_edit->geometry().adjusted(-1, -1, 1, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(OrvatColors::pageBackground);
    painter.setPen(m_edit->hasFocus() ? OrvatColors::brand : OrvatColors::outline);
    painter.drawRoundedRect(QRectF(field).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace orvat
