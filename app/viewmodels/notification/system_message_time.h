#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace orvat {

// The time label of a system message, in `zone` (the zone the page shows):
// "HH:mm" today, "昨天", a weekday name two to six days back, "M月D日" earlier
// this year and "YYYY/M/D" in another year (future times take the last two
// forms). Nothing gives the empty text.
QString formatSystemMessageTime(const std::optional<QDateTime> &time, const QDateTime &now,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace orvat
