/*
 * Converts between instants and a fixed +08:00 wall clock; date and format both go through
 * fromInstant, so they agree on the day.
 */
#include "beijing_time.h"

namespace orvat {

QString BeijingTime::label()
{
    return QStringLiteral("（北京时间）");
}

QDateTime BeijingTime::fromInstant(const QDateTime &instant)
{
    return instant.toOffsetFromUtc(OffsetSeconds);
}

QDate BeijingTime::date(const QDateTime &instant)
{
    return fromInstant(instant).date();
}

QDateTime BeijingTime::toInstant(QDate date, QTime time)
{
    // Midnight on 2 January becomes 16:00 UTC on 1 January.
    return QDateTime(date, time, Qt::OffsetFromUTC, OffsetSeconds).toUTC();
}

QString BeijingTime::format(const QDateTime &instant, QStringView pattern)
{
    if (!instant.isValid())
        return {};
    return fromInstant(instant).toString(pattern);
}

} // namespace orvat
