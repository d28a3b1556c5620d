#pragma once

#include <QtGlobal>

class QPainter;

namespace orvat {

// The device pixel ratio of what `painter` really draws into. Inside a
// widget's paint event painter.device() is the widget, whose ratio is its
// screen's, even when the widget is being rendered into an image of another
// ratio (a grab, a snapshot); raster caches sized by this ratio stay sharp in
// both cases.
qreal paintPixelRatio(const QPainter &painter);

} // namespace orvat
