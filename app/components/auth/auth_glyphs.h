#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvat {

// The agreement box: a filled circle with a check when ticked, a thin ring
// when not, centred in `box`.
void paintAgreementMark(QPainter &painter, const QRectF &box, bool ticked);

} // namespace orvat
