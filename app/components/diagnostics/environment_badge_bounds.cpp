/*
 * Converts between the badge's pixel position and a side plus a height fraction, so that a resting
 * place can be carried over to a host of another size.
 */
#include "environment_badge_bounds.h"

#include <algorithm>

namespace orvat {

EnvironmentBadgeBounds EnvironmentBadgeBounds::compute(QSizeF available, QMarginsF safeArea,
                                                       qreal bottomCover, qreal textScale)
{
    const qreal w = std::min(72 * textScale, available.width());
    const qreal h = std::max<qreal>(48, 28 * textScale);
    EnvironmentBadgeBounds b;
    b.size = QSizeF(w, h);
    b.minX = std::min(safeArea.left() + kMargin, std::max<qreal>(0, available.width() - w));
    b.maxX = std::max(b.minX, available.width() - safeArea.right() - w - kMargin);
    b.minY = safeArea.top() + kMargin;
    // Each maximum is at least its minimum, which std::clamp requires even in a tiny host. With
    // the defaults, a 400 by 300 host gives a 72 by 48 badge with x from 8 to 320 and y from 8 to
    // 244.
    b.maxY = std::max(b.minY,
                      available.height() - std::max(safeArea.bottom(), bottomCover) - h - kMargin);
    return b;
}

QPointF EnvironmentBadgeBounds::clamp(QPointF position) const
{
    return {std::clamp(position.x(), minX, maxX), std::clamp(position.y(), minY, maxY)};
}

QPointF EnvironmentBadgeBounds::resting(const EnvironmentBadgePlacement &placement) const
{
    const qreal x = placement.side == BadgeSide::Right ? maxX : minX;
    return clamp({x, minY + (maxY - minY) * placement.fraction});
}

EnvironmentBadgePlacement EnvironmentBadgeBounds::snap(QPointF position) const
{
    const QPointF p = clamp(position);
    const BadgeSide side = p.x() > (minX + maxX) / 2 ? BadgeSide::Right : BadgeSide::Left;
    // Without vertical room the division would be by zero, so the fraction is 0. With y from 8 to
    // 244, a drop at 126 gives 118 / 236 = 0.5.
    const double fraction = maxY == minY ? 0.0 : (p.y() - minY) / (maxY - minY);
    return {side, fraction};
}

} // namespace orvat
