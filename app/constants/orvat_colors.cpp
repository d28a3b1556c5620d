/*
 * Blends two colours channel by channel, holding t within 0 to 1 so that no channel leaves the
 * span between them.
 */
#include "orvat_colors.h"

#include <algorithm>

namespace orvat::OrvatColors {

QColor lerp(const QColor &from, const QColor &to, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace orvat::OrvatColors
