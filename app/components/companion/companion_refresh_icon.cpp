#include "companion_refresh_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace orvat {

QIcon companionRefreshIcon(const QColor &color)
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(color, std::max(1.6, size * 0.085), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF ring =
            QRectF(0, 0, size, size).adjusted(size * 0.2, size * 0.2, -size * 0.2, -size * 0.2);
        painter.drawArc(ring, 60 * 16, 290 * 16);
        QPainterPath head;
        const QPointF tip(ring.center().x() + ring.width() * 0.25,
                          ring.top() + ring.height() * 0.067);
        head.moveTo(tip + QPointF(-size * 0.16, -size * 0.06));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(-size * 0.04, size * 0.17));
        painter.drawPath(head);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace orvat
