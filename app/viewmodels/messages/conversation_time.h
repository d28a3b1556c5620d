#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The time label of every conversation and message row of the messaging
// pages, in the device's local time: "HH:mm" today, "昨天", a weekday name
// for two to six days back, else "M月D日". Weekday names are fixed texts so
// the label never depends on the system locale. Nothing gives empty.
QString formatConversationTime(const std::optional<QDateTime> &time, const QDateTime &now);

// "星期一" … "星期日" for Qt's day of week 1 … 7.
QString conversationWeekdayName(int dayOfWeek);

} // namespace orvat
