/*
 * Paints a round button over QAbstractButton, which supplies clicks and the pressed state. The
 * focus handlers decide whether the ring shows and ask for a repaint; paintEvent reads that flag
 * together with isDown(). One fixed side length sets all the geometry.
 */
#include "discover_publish_button.h"

#include "app/constants/orvat_colors.h"

#include <QFocusEvent>
#include <QPainter>

namespace orvat {

namespace {

const QColor kFill(0x1E, 0x5E, 0x44);

} // namespace

DiscoverPublishButton::DiscoverPublishButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("discover-publish"));
    setToolTip(QStringLiteral("发布动态"));
    setAccessibleName(QStringLiteral("发布动态"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(side, side);
}

QSize DiscoverPublishButton::sizeHint() const
{
    return {side, side};
}

void DiscoverPublishButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the shadow, which sits 2 px lower: with a side of 56 the circle
    // runs from 3 to 53 and the shadow ends at 55, still inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    // A soft shadow under the circle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawEllipse(circle.translated(0, 2));
    painter.setBrush(isDown() ? kFill.darker(115) : kFill);
    painter.drawEllipse(circle);
    if (m_focusRing) {
        painter.setPen(QPen(OrvatColors::brandTint, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
    }
    const QPointF c = circle.center();
    // A circle 50 px wide gives arms of 10 px, so the plus is 20 px across.
    const qreal arm = circle.width() * 0.2;
    painter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
    painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
}

void DiscoverPublishButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // A mouse click also gives focus under StrongFocus, but only Tab and Shift+Tab turn the ring
    // on.
    m_focusRing = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void DiscoverPublishButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing = false;
    update();
}

} // namespace orvat
