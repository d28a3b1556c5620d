/*
 * Converts a badge placement to the two texts kept in the preferences and back, refusing what
 * cannot be read as a finite fraction.
 */
#include "environment_badge_placement.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace orvat::EnvironmentBadgePosition {

QString preferenceKey()
{
    return QStringLiteral("diagnostics.badge.position.v1");
}

// The shortest form that reads back as the same number is written, so 0.35 becomes "0.35" and
// compares equal after a round trip.
QStringList toTexts(const EnvironmentBadgePlacement &placement)
{
    return {placement.side == BadgeSide::Right ? QStringLiteral("right") : QStringLiteral("left"),
            QString::number(placement.fraction, 'f', QLocale::FloatingPointShortest)};
}

std::optional<EnvironmentBadgePlacement> fromTexts(const std::optional<QStringList> &texts)
{
    if (!texts || texts->size() != 2)
        return std::nullopt;
    bool ok = false;
    const double fraction = texts->at(1).toDouble(&ok);
    // "nan" and "inf" parse as numbers, and clamp would let a NaN through.
    if (!ok || !std::isfinite(fraction))
        return std::nullopt;
    return EnvironmentBadgePlacement{texts->at(0) == QLatin1String("right") ? BadgeSide::Right
                                                                            : BadgeSide::Left,
                                     std::clamp(fraction, 0.0, 1.0)};
}

} // namespace orvat::EnvironmentBadgePosition
