/*
 * Draws a fixed-size round button in layers, disc, cross and focus ring, and offers key presses to
 * clicksOnEnter() before the base class sees them.
 */
#include "thumbnail_remove_button.h"

#include "app/constants/orvat_colors.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QKeyEvent>
#include <QPainter>

namespace orvat {

ThumbnailRemoveButton::ThumbnailRemoveButton(const QString &label, QWidget *parent)
    : FocusRingButton(parent)
{
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Clicks give the focus as well as Tab does; the ring still stays hidden after a click because
    // the base class tracks how the focus came.
    setFocusPolicy(Qt::StrongFocus);
}

void ThumbnailRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn below, so a disabled button fades as a whole.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF round = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.85 : 0.65));
    painter.drawEllipse(round);
    // The disc spans 1 to 23; taking 7 off each side leaves a square from 8 to 16, whose diagonals
    // form the cross.
    const QRectF cross = round.adjusted(7, 7, -7, -7);
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(round);
    }
}

void ThumbnailRemoveButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

} // namespace orvat
