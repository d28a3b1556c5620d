/*
 * Paints an icon with a short text as one button and swaps the icon for a spinner while busy.
 * contentRect() places icon and text together in the cell, iconRect() takes its left part, and
 * painting, the focus ring and the spinner all build on these two. The spinner is a child widget
 * with its own geometry, so whatever moves the icon (text, alignment, size) has to place the
 * spinner again. set() also keeps the tooltip and the accessible name in step with what is
 * painted.
 */
#include "post_action_button.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/busy_button_accessible.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kHeight = 36;
constexpr int kIconSide = 18;
constexpr int kIconGap = 4;
constexpr QColor kSpinnerColor{0x6C, 0x72, 0x6E};

QFont actionFont()
{
    return orvatFont(13, 500);
}

// Draws in fractions of the box width, so the box has to be square: with a side of 18, 0.5 is 9
// pixels from the edge. The pen and brush set here are undone by restore().
void paintGlyph(QPainter &painter, PostActionButton::Glyph glyph, const QRectF &box,
                const QColor &color, bool filled)
{
    painter.save();
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal x = box.left();
    const qreal y = box.top();
    const qreal s = box.width();
    QPainterPath path;
    switch (glyph) {
    case PostActionButton::Glyph::Like:
        // Two mirrored curves: from the bottom tip up the left side to the notch, then down the
        // right side back to the tip.
        path.moveTo(x + s * 0.5, y + s * 0.86);
        path.cubicTo(x - s * 0.1, y + s * 0.42, x + s * 0.2, y - s * 0.05, x + s * 0.5,
                     y + s * 0.26);
        path.cubicTo(x + s * 0.8, y - s * 0.05, x + s * 1.1, y + s * 0.42, x + s * 0.5,
                     y + s * 0.86);
        // The heart alone can be filled; the other glyphs ignore the flag.
        if (filled)
            painter.setBrush(color);
        break;
    case PostActionButton::Glyph::Comment:
        path.addRoundedRect(QRectF(x + s * 0.1, y + s * 0.14, s * 0.8, s * 0.6), s * 0.16,
                            s * 0.16);
        path.moveTo(x + s * 0.32, y + s * 0.74);
        path.lineTo(x + s * 0.26, y + s * 0.92);
        path.lineTo(x + s * 0.5, y + s * 0.74);
        break;
    case PostActionButton::Glyph::Share:
        // An upward arrow, then a tray left open at the top where the shaft comes out.
        path.moveTo(x + s * 0.5, y + s * 0.62);
        path.lineTo(x + s * 0.5, y + s * 0.1);
        path.moveTo(x + s * 0.3, y + s * 0.3);
        path.lineTo(x + s * 0.5, y + s * 0.1);
        path.lineTo(x + s * 0.7, y + s * 0.3);
        path.moveTo(x + s * 0.22, y + s * 0.5);
        path.lineTo(x + s * 0.14, y + s * 0.5);
        path.lineTo(x + s * 0.14, y + s * 0.9);
        path.lineTo(x + s * 0.86, y + s * 0.9);
        path.lineTo(x + s * 0.86, y + s * 0.5);
        path.lineTo(x + s * 0.78, y + s * 0.5);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

class ActionButtonAccessible final : public BusyButtonAccessible
{
public:
    explicit ActionButtonAccessible(PostActionButton *button)
        : BusyButtonAccessible(button)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return button()->accessibleName();
        if (t == QAccessible::Description)
            return button()->toolTip();
        return BusyButtonAccessible::text(t);
    }

protected:
    // The cast holds because the constructor accepts nothing but a PostActionButton.
    bool busy() const override { return static_cast<PostActionButton *>(widget())->busy(); }
};

} // namespace

PostActionButton::PostActionButton(Glyph glyph, Qt::Alignment alignment, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_alignment(alignment)
    , m_spinner(new OrvatImageSpinner(kSpinnerColor, kIconSide - 4, this))
    , m_color(kSpinnerColor)
{
    installButtonAccessible<PostActionButton, ActionButtonAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Clicks on the spinner go through to the button beneath it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
}

void PostActionButton::set(const QString &label, const QString &text, QColor color, bool filled)
{
    const QString name = label + QLatin1Char(' ') + text;
    // The accessible name is compared too: on a new button, empty label and text give the name "
    // ", which differs from the unset one, so the first call still goes through.
    if (label == m_label && text == this->text() && color == m_color && filled == m_filled &&
        accessibleName() == name)
        return;
    m_label = label;
    m_color = color;
    m_filled = filled;
    setText(text);
    setToolTip(label);
    setAccessibleName(name);
    // A new text width moves a centred or right-aligned icon.
    m_spinner->setGeometry(iconRect().toAlignedRect());
    update();
}

void PostActionButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_spinner->setGeometry(iconRect().toAlignedRect());
    update();
}

// Busy changes the look and what assistive technology is told; a click still emits clicked(), so a
// caller that wants none meanwhile has to ignore it.
void PostActionButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setGeometry(iconRect().toAlignedRect());
    m_spinner->setVisible(busy);
    // Comes after m_busy is set, as the accessible object reads busy().
    announceBusyChanged(this);
    update();
}

QSize PostActionButton::sizeHint() const
{
    // The extra 8 equals the 4 pixels the focus ring adds on either side of the content.
    return {kIconSide + kIconGap + QFontMetrics(actionFont()).horizontalAdvance(text()) + 8,
            kHeight};
}

QRectF PostActionButton::contentRect() const
{
    const qreal wanted =
        kIconSide + kIconGap + QFontMetricsF(actionFont()).horizontalAdvance(text());
    // A text 20 wide wants 18 + 4 + 20 = 42. In a cell of 100 that starts at 0 when left, 29 when
    // centred and 58 when right; a narrower cell cuts the text, not the icon.
    const qreal w = std::min<qreal>(width(), wanted);
    qreal x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - w) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - w;
    return QRectF(x, 0, w, height());
}

QRectF PostActionButton::iconRect() const
{
    const QRectF content = contentRect();
    return QRectF(content.left(), content.center().y() - kIconSide / 2.0, kIconSide, kIconSide);
}

void PostActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF content = contentRect();
    if (m_ring) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // Two pixels in from top and bottom, so the pen of 2 is not cut off at the widget's edge.
        painter.drawRoundedRect(content.adjusted(-4, 2, 4, -2), 8, 8);
    }
    const QRectF icon = iconRect();
    if (!m_busy)
        paintGlyph(painter, m_glyph, icon, m_color, m_filled);
    painter.setFont(actionFont());
    painter.setPen(m_color);
    painter.drawText(QRectF(icon.right() + kIconGap, content.top(),
                            std::max<qreal>(0, content.right() - icon.right() - kIconGap),
                            content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void PostActionButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_spinner->setGeometry(iconRect().toAlignedRect());
}

void PostActionButton::keyPressEvent(QKeyEvent *event)
{
    // Enter clicks when pressed without modifiers; other keys, Space among them, go to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PostActionButton::focusInEvent(QFocusEvent *event)
{
    // The new ring state depends on the event and on the old state, so both focus handlers pass
    // m_ring back in.
    m_ring = focusRingAfter(*event, m_ring);
    QAbstractButton::focusInEvent(event);
    update();
}

void PostActionButton::focusOutEvent(QFocusEvent *event)
{
    m_ring = focusRingAfter(*event, m_ring);
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace orvat
