#pragma once

#include "environment_badge_placement.h"

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

namespace orvat {

// The room the environment badge has over the app: its size and the range of
// its top-left corner, 8 in from the safe edges.
struct EnvironmentBadgeBounds
{
    static constexpr qreal kMargin = 8;

    // `available` is the host's size, `safeArea` the insets the system keeps,
    // `bottomCover` what covers the bottom edge (an on-screen keyboard) and
    // `textScale` the user's text scaling (1 when unspecified).
    static EnvironmentBadgeBounds compute(QSizeF available, QMarginsF safeArea = {},
                                          qreal bottomCover = 0, qreal textScale = 1);

    QSizeF size;
    qreal minX = 0;
    qreal maxX = 0;
    qreal minY = 0;
    qreal maxY = 0;

    QPointF clamp(QPointF position) const;
    // The top-left corner at rest on `placement`'s side and height.
    QPointF resting(const EnvironmentBadgePlacement &placement) const;
    // The side nearer to `position` (right only past the middle) and its height.
    EnvironmentBadgePlacement snap(QPointF position) const;
};

} // namespace orvat
