#include "hall_compact_count.h"

namespace orvat {

QString hallCompactCount(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    // Rounded to the nearest tenth as the card's numbers always were.
    return QString::number(double(count) / 10000.0, 'f', 1) + QStringLiteral("万");
}

} // namespace orvat
