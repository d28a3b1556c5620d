#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

namespace orvat {

// Beijing time as the screens show it: UTC plus 8 hours all year, whatever the
// device's own zone. China has kept no daylight saving since 1991, and a fixed
// offset keeps the result independent of the machine's time-zone database (whose
// Asia/Shanghai would also apply the 1986-1991 summer hour to old dates).
class BeijingTime
{
public:
    static constexpr int OffsetSeconds = 8 * 60 * 60;

    // Shared display patterns, in QDateTime::toString syntax.
    static constexpr QStringView DatePattern = u"yyyy-MM-dd";
    static constexpr QStringView DateTimePattern = u"yyyy-MM-dd HH:mm";
    static constexpr QStringView DateTimeSecondsPattern = u"yyyy-MM-dd HH:mm:ss";
    static constexpr QStringView ClockPattern = u"HH:mm";
    static constexpr QStringView MonthDayPattern = u"M月d日";
    static constexpr QStringView LongDatePattern = u"yyyy年M月d日";

    // "（北京时间）", the suffix that marks a time shown in Beijing time.
    static QString label();

    // The same instant with Beijing's wall clock (offset +08:00).
    static QDateTime fromInstant(const QDateTime &instant);
    // The Beijing calendar date of an instant.
    static QDate date(const QDateTime &instant);
    // The instant at which Beijing's wall clock shows `date` and `time`, in UTC.
    static QDateTime toInstant(QDate date, QTime time = QTime(0, 0));
    // The instant formatted in Beijing time; empty for an invalid instant, so
    // callers decide what a missing time reads as.
    static QString format(const QDateTime &instant, QStringView pattern);
};

} // namespace orvat
