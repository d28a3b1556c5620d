/*
 * Draws a button as a filled box with a refresh glyph and, when focus is to be seen, a ring. Key
 * presses go to clicksOnEnter first, and those it declines reach QAbstractButton, which handles
 * Space.
 */
#include "orvat_image_retry_box.h"

#include "app/constants/orvat_colors.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "image_glyphs.h"

#include <QKeyEvent>
#include <QPainter>

namespace orvat {

namespace {
const QColor kBoxColor(0xF4, 0xF3, 0xEF);
} // namespace

OrvatImageRetryBox::OrvatImageRetryBox(QWidget *parent)
    : FocusRingButton(parent)
{
    const QString label = QStringLiteral("图片加载失败，点击重试");
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only; a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the hover shade in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
}

void OrvatImageRetryBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = kBoxColor;
    if (isDown())
        fill = fill.darker(106);
    else if (underMouse())
        fill = fill.darker(103);
    painter.fillRect(rect(), fill);
    const qreal side = std::clamp(std::min(width(), height()) * 0.4, 0.0, 24.0);
    QRectF glyphBox(0, 0, side, side);
    glyphBox.moveCenter(QRectF(rect()).center());
    paintImageGlyph(painter, ImageGlyph::Refresh, glyphBox, OrvatColors::secondaryText, 1.8);
    if (focusRingShown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-wide pen straddles its line, so an inset of 1 keeps the whole ring inside the
        // widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void OrvatImageRetryBox::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace orvat
