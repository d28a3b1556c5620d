#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <functional>

class QPainter;

namespace orvat {

// Draws an icon into `box` in `color`.
using IconPainter = std::function<void(QPainter &painter, const QRectF &box, const QColor &color)>;

// An icon that `paint` draws afresh at every size and pixel ratio asked, so it
// stays sharp; a disabled icon is drawn at 40 % of the colour's opacity.
QIcon paintedIcon(IconPainter paint, const QColor &color);

} // namespace orvat
