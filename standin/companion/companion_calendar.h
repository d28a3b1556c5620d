#pragma once

#include "framework/json/json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class World;

// A service person's schedule: the whole-day ranges they declared (inclusive
// Beijing dates), the slots the platform holds for them, and the slots of
// their own orders from the marketplace. With no declared range the person
// takes bookings every day; once ranges exist, only on declared days.
class CompanionCalendar
{
public:
    // Makes its tables when missing.
    CompanionCalendar(World &world, qint64 now);

    // Every entry overlapping [from, to) (epoch ms), by start then id:
    // {id, version, kind, start_at, end_at, product_title, booking_id}.
    // Kinds: "available" (declared), "reserved" (an order holds it),
    // "locked" (the platform holds it).
    QList<OrderedJson> entries(qint64 userId, qint64 from, qint64 to);
    // POST /provider/calendar/date-ranges {start_date, end_date}: dates as
    // "yyyy-MM-dd", start not after end, from today (Beijing) to today + 365.
    OrderedJson addRange(qint64 userId, const Json &body);
    // DELETE /provider/calendar/{id} {expected_version}: only a declared
    // range of the account; a held slot is refused.
    OrderedJson remove(qint64 userId, const QString &entryId, const Json &body);

    // Whether the account takes an order from `startAt` to `endAt` (epoch
    // ms): every Beijing day it touches is declared, or nothing is.
    bool takesDays(qint64 userId, qint64 startAt, qint64 endAt);
    // Refuses with 409 40901 an order outside the declared days.
    void requireDeclaredDays(qint64 userId, qint64 startAt, qint64 endAt);

    // Seeding and the control: a declared range and a platform hold.
    qint64 declare(qint64 userId, QDate start, QDate end);
    qint64 hold(qint64 userId, qint64 startAt, qint64 endAt);

    // The Beijing date of an instant, and the instant a Beijing day starts.
    static QDate beijingDate(qint64 millis);
    static qint64 beijingDayStart(QDate day);

private:
    struct Range
    {
        qint64 id = 0;
        qint64 version = 1;
        QDate start;
        QDate end;
    };
    QList<Range> ranges(qint64 userId) const;

    World &m_world;
    qint64 m_now;
};

// The seeded schedule of the approved service person 13800000004: no declared
// range (bookable every day), and two platform holds on every day of the next
// month, more than one page of that month.
void seedCompanionCalendar(World &world, qint64 now);

} // namespace orvat::standin
