#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// "¥" and the amount in yuan with exactly two decimals, from integer fen
// without floating point: 1250 gives "¥12.50", -5 gives "¥-0.05".
QString companionMoney(qint64 fen);

// The instant's Beijing wall time: UTC plus 8 hours, always (no daylight
// saving, no time-zone database, whatever the device's zone). The result is
// a value in UTC whose fields read as Beijing time.
QDateTime companionBeijingWallTime(const QDateTime &instant);

// "yyyy-MM-dd HH:mm（北京时间）" of the instant; "待确认" for none.
QString companionTime(const std::optional<QDateTime> &instant);

} // namespace orvat
