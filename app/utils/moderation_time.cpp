/*
 * Formats an optional instant as a fixed-order local date and time; a value that is present but
 * invalid gives the same empty text as none at all.
 */
#include "moderation_time.h"

namespace orvat {

QString moderationTime(std::optional<QDateTime> time)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toLocalTime();
    const QDate day = local.date();
    const QTime clock = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace orvat
