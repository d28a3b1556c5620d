#pragma once

#include <QStringList>
#include <optional>

namespace orvat {

enum class BadgeSide { Left, Right };

// Where the environment badge rests: a side, and a fraction from 0 (the
// highest allowed top edge) to 1 (the lowest).
struct EnvironmentBadgePlacement
{
    BadgeSide side = BadgeSide::Right;
    double fraction = 0.35;

    friend bool operator==(const EnvironmentBadgePlacement &,
                           const EnvironmentBadgePlacement &) = default;
};

// The placement as it is kept in the preferences: two texts, the side
// ("right" or "left") and the fraction in decimal.
namespace EnvironmentBadgePosition {

QString preferenceKey();
QStringList toTexts(const EnvironmentBadgePlacement &placement);
// Nothing unless there are exactly two texts and the second is a finite
// number; any first text but "right" means the left side; the fraction is
// clamped to 0..1.
std::optional<EnvironmentBadgePlacement> fromTexts(const std::optional<QStringList> &texts);

} // namespace EnvironmentBadgePosition

} // namespace orvat
