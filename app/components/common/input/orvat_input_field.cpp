/*
 * Frames a text editor with an optional label above, a painted rounded box around it and an
 * optional error below. The editor is a real child widget stripped of its own frame and
 * background; paintEvent() draws the box behind it. One set of height helpers feeds the size
 * hints, relayout() and painting, so the three agree. The helpers read whether the label and error
 * are shown, so setters change visibility first, then announce new hints, place the children and
 * repaint.
 */
#include "orvat_input_field.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cmath>

namespace orvat {

namespace {

constexpr int padding = 12;
constexpr int labelGap = 6;
constexpr int errorGap = 4;
constexpr int searchGlyphSize = 20;
constexpr int searchGlyphGap = 8;
constexpr int multiLineMinimumBox = 96;

const OrvatTextStyle editorStyle = OrvatTextStyles::bodyLarge;
const OrvatTextStyle labelStyle{13, 500, OrvatColors::secondaryText};
const OrvatTextStyle errorStyle{12, 400, OrvatColors::error};
const QColor hoverBorder(0xD6, 0xD5, 0xD0);

// Labels start hidden, so they take up no height until they are given text.
QLabel *makeLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
    label->hide();
    return label;
}

} // namespace

// The new line edit has no parent yet; the constructor delegated to takes it over.
OrvatInputField::OrvatInputField(const OrvatInputDecoration &decoration, QWidget *parent)
    : OrvatInputField(new QLineEdit, decoration, parent)
{}

// Takes ownership of `editor`, which must not be null. An editor of a type that styleEditor() does
// not list gets the style sheet, font and palette but no hint text.
OrvatInputField::OrvatInputField(QWidget *editor, const OrvatInputDecoration &decoration,
                                 QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_label(makeLabel(labelStyle, this))
    , m_error(makeLabel(errorStyle, this))
{
    setObjectName(QStringLiteral("orvat_input_field"));
    // Makes Qt repaint the field when the pointer enters or leaves, which the hover border in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    m_label->setObjectName(QStringLiteral("orvat_input_label"));
    m_error->setObjectName(QStringLiteral("orvat_input_error"));
    m_error->setWordWrap(true);

    m_editor->setParent(this);
    m_editor->installEventFilter(this);
    // Focus given to the field lands in the editor.
    setFocusProxy(m_editor);
    // Comes last because it styles and places the editor and the labels, which must all exist by
    // then.
    setDecoration(decoration);
}

QLineEdit *OrvatInputField::lineEdit() const
{
    return qobject_cast<QLineEdit *>(m_editor);
}

bool OrvatInputField::isMultiLine() const
{
    // QTextEdit and QPlainTextEdit are both scroll areas. An editor that is not one is treated as
    // a single line.
    return qobject_cast<QAbstractScrollArea *>(m_editor) != nullptr;
}

void OrvatInputField::setDecoration(const OrvatInputDecoration &decoration)
{
    m_decoration = decoration;
    m_label->setText(decoration.labelText);
    m_label->setVisible(!decoration.labelText.isEmpty());
    m_label->setBuddy(m_editor);
    // Without a label the hint is what a screen reader announces.
    m_editor->setAccessibleName(decoration.labelText.isEmpty() ? decoration.hintText
                                                               : decoration.labelText);
    styleEditor();
    // A multi-line field may grow with its layout; a single-line one keeps the height of its size
    // hint.
    setSizePolicy(QSizePolicy::Preferred,
                  isMultiLine() ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // The layout may leave the field's size unchanged, and then no resize event comes, so the
    // children are placed here as well.
    updateGeometry();
    relayout();
    update();
}

void OrvatInputField::setErrorText(const QString &text)
{
    m_errorText = text;
    m_error->setText(text);
    // Empty text removes the error: its row collapses and the border returns to its normal colour.
    // Visibility must change before relayout(), which reads it.
    m_error->setVisible(!text.isEmpty());
    m_editor->setAccessibleDescription(text);
    updateGeometry();
    relayout();
    update();
}

void OrvatInputField::styleEditor()
{
    // The field paints the box; the editor only draws its text. Its own style
    // sheet wins over the application's rules for bare line edits.
    const QString sheet =
        QStringLiteral("%1 { border: none; background: transparent; padding: 0px; margin: 0px; "
                       "font-size: %2px; font-weight: %3; selection-background-color: %4; "
                       "selection-color: #FFFFFF; }");
    // The sheet is limited to the editor's own type so that, for the three known editors, it does
    // not also restyle children such as scroll bars.
    const QString type = lineEdit() ? QStringLiteral("QLineEdit")
                         : qobject_cast<QPlainTextEdit *>(m_editor)
                             ? QStringLiteral("QPlainTextEdit")
                         : qobject_cast<QTextEdit *>(m_editor) ? QStringLiteral("QTextEdit")
                                                               : QStringLiteral("QWidget");
    // Each arg() fills the lowest marker left, so the calls must keep the order type, size,
    // weight, colour.
    m_editor->setStyleSheet(sheet.arg(type)
                                .arg(editorStyle.pixelSize)
                                .arg(editorStyle.weight)
                                .arg(OrvatColors::brand.name()));
    m_editor->setFont(editorStyle.font());

    QPalette p = m_editor->palette();
    p.setColor(QPalette::Text, editorStyle.color);
    p.setColor(QPalette::PlaceholderText,
               OrvatColors::withOpacity(OrvatColors::secondaryText, 0.6));
    p.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(p);

    if (auto *line = lineEdit()) {
        line->setFrame(false);
        line->setPlaceholderText(m_decoration.hintText);
        line->setTextMargins(0, 0, 0, 0);
        // The same rounded-up font height as in singleLineBoxHeight(), so the editor exactly fills
        // the box between its paddings: a font height of 18.4 gives an editor of 19 and a box of
        // 43.
        line->setFixedHeight(int(std::ceil(QFontMetricsF(editorStyle.font()).height())));
    } else if (auto *text = qobject_cast<QTextEdit *>(m_editor)) {
        text->setFrameShape(QFrame::NoFrame);
        text->setPlaceholderText(m_decoration.hintText);
        // Removes the document's own inset, so that the text position depends only on the geometry
        // set in relayout().
        text->document()->setDocumentMargin(0);
        // The viewport would otherwise be able to cover the box painted by the field.
        text->viewport()->setAutoFillBackground(false);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor)) {
        plain->setFrameShape(QFrame::NoFrame);
        plain->setPlaceholderText(m_decoration.hintText);
        plain->document()->setDocumentMargin(0);
        plain->viewport()->setAutoFillBackground(false);
    }
}

int OrvatInputField::labelBlockHeight() const
{
    // isVisibleTo() also answers true while the field itself is not shown yet. With isVisible()
    // the size hint asked for before the first show would leave out the label.
    return m_label->isVisibleTo(this) ? m_label->sizeHint().height() + labelGap : 0;
}

int OrvatInputField::errorBlockHeight() const
{
    if (m_error->isHidden())
        return 0;
    // The error text wraps, so its height follows the field's current width; at least 1 is passed
    // for a field that has no width yet.
    const int w = std::max(1, width());
    return errorGap + (m_error->hasHeightForWidth() ? m_error->heightForWidth(w)
                                                    : m_error->sizeHint().height());
}

int OrvatInputField::singleLineBoxHeight() const
{
    return int(std::ceil(QFontMetricsF(editorStyle.font()).height())) + 2 * padding;
}

int OrvatInputField::leadingInset() const
{
    // A search field starts its text at 12 + 20 + 8 = 40 to clear the glyph; others start at 12.
    return padding +
           (m_decoration.kind == OrvatInputKind::Search ? searchGlyphSize + searchGlyphGap : 0);
}

QRect OrvatInputField::boxRect() const
{
    const int top = labelBlockHeight();
    // A multi-line box takes what the label and error leave, but no less than 96: a height of 200
    // with a label block of 22 and no error gives 178. A single-line box ignores spare height and
    // stays directly under the label.
    const int boxHeight = isMultiLine()
                              ? std::max(multiLineMinimumBox, height() - top - errorBlockHeight())
                              : singleLineBoxHeight();
    return {0, top, width(), boxHeight};
}

QSize OrvatInputField::sizeHint() const
{
    const int box = isMultiLine() ? multiLineMinimumBox : singleLineBoxHeight();
    return {240, labelBlockHeight() + box + errorBlockHeight()};
}

QSize OrvatInputField::minimumSizeHint() const
{
    const int box = isMultiLine() ? multiLineMinimumBox : singleLineBoxHeight();
    // Leaves the editor 48 pixels of width: 12 + 12 + 48 = 72 in a standard field, 40 + 12 + 48 =
    // 100 in a search field.
    return {leadingInset() + padding + 48, labelBlockHeight() + box + errorBlockHeight()};
}

void OrvatInputField::relayout()
{
    if (m_label->isVisibleTo(this))
        m_label->setGeometry(0, 0, width(), m_label->sizeHint().height());
    const QRect box = boxRect();
    const QRect inner = box.adjusted(leadingInset(), padding, -padding, -padding);
    if (isMultiLine()) {
        // Line edits keep 2 pixels before their text; match them.
        m_editor->setGeometry(inner.adjusted(2, 0, 0, 0));
    } else {
        // The height was fixed by styleEditor(), which must therefore run before the first
        // relayout().
        const int h = m_editor->height();
        m_editor->setGeometry(inner.left(), inner.top() + (inner.height() - h) / 2, inner.width(),
                              h);
    }
    if (!m_error->isHidden()) {
        // QRect::bottom() is the last row inside the box, hence the 1. The gap is part of
        // errorBlockHeight() and is taken off again, since it is already in the top position.
        m_error->setGeometry(0, box.bottom() + 1 + errorGap, width(),
                             errorBlockHeight() - errorGap);
    }
}

void OrvatInputField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool search = m_decoration.kind == OrvatInputKind::Search;
    const bool focused = m_editor->hasFocus();

    // Later checks override earlier ones: an error wins over focus, focus over hover, and hover
    // over the resting colour. Disabled fields show no hover.
    QColor border = search ? QColor(Qt::transparent) : OrvatColors::outline;
    if (!focused && underMouse() && isEnabled())
        border = hoverBorder;
    if (focused)
        border = OrvatColors::brand;
    if (!m_errorText.isEmpty())
        border = OrvatColors::error;

    const qreal radius = m_decoration.cornerRadius();
    // A one-pixel line is centred on its path, so the half-pixel inset puts it on whole pixels and
    // keeps it inside the widget.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(search ? OrvatColors::pageBackground : OrvatColors::surface);
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, 1));
    // The radius is capped at half the height: a box 42 high after the inset turns a radius of 24
    // into 21, which gives fully round ends.
    painter.drawRoundedRect(box, std::min(radius, box.height() / 2),
                            std::min(radius, box.height() / 2));

    if (search) {
        const QRect b = boxRect();
        // Sits in the space that leadingInset() reserves, centred over the height of the box.
        const QRectF glyph(b.left() + padding, b.top() + (b.height() - searchGlyphSize) / 2.0,
                           searchGlyphSize, searchGlyphSize);
        paintOrvatGlyph(painter, OrvatGlyph::Search, glyph, OrvatColors::secondaryText);
    }
}

void OrvatInputField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrvatInputField::mousePressEvent(QMouseEvent *event)
{
    // Catches presses on the padding and the search glyph, so the whole box acts as the text
    // field; the label and error lie outside it.
    if (boxRect().contains(event->position().toPoint()))
        m_editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool OrvatInputField::eventFilter(QObject *watched, QEvent *event)
{
    // The border depends on the editor's focus, but a focus change there does not repaint the
    // field. The event is only observed and still reaches the editor.
    if (watched == m_editor &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void OrvatInputField::changeEvent(QEvent *event)
{
    // The hover border depends on the enabled state, so a change must repaint the box.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace orvat
