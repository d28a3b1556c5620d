#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QFont;

namespace orvat {

// Drawing shared by the messaging lists, so both look alike.
namespace MessagesListPainting {

// A red pill with `text` centred on `anchor` (nothing for empty text).
void paintBadge(QPainter &painter, const QPointF &anchor, const QString &text);
// How wide that pill is for `text`.
qreal badgeWidth(const QString &text);
// `text` in `rect`, one line, elided at the right.
void paintLine(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
               const QColor &color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The grey blocks of a row still loading.
void paintSkeleton(QPainter &painter, const QRectF &row);

} // namespace MessagesListPainting

} // namespace orvat
