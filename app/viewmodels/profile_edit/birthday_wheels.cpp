/*
 * Keeps a year, month and day that form a real date no later than today, and turns them into wheel
 * labels and indexes. Month and day counts follow from the current choice, so those labels must be
 * read again after a year or month change.
 */
#include "birthday_wheels.h"

#include "profile_edit_form.h"

#include <algorithm>

namespace orvat {

namespace {

// Both ends are included and zeros pad to `width`: 1 to 3 at width 2 gives 01, 02, 03, each with
// the suffix.
QStringList numbered(int first, int last, int width, const QString &suffix)
{
    QStringList labels;
    labels.reserve(std::max(0, last - first + 1));
    for (int value = first; value <= last; ++value)
        labels << QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')) + suffix;
    return labels;
}

} // namespace

BirthdayWheels::BirthdayWheels(QDate today, QDate initial)
    : m_today(today)
{
    const QDate start =
        clampProfileDate(initial.isValid() ? initial : defaultProfileBirthday(today),
                         QDate(firstYear(), 1, 1), today);
    m_year = start.year();
    m_month = start.month();
    m_day = start.day();
}

int BirthdayWheels::firstYear()
{
    return kProfileEarliestBirthYear;
}

int BirthdayWheels::monthCount() const
{
    return m_year == m_today.year() ? m_today.month() : 12;
}

int BirthdayWheels::dayCount() const
{
    if (m_year == m_today.year() && m_month == m_today.month())
        return m_today.day();
    // Asked of day 1, which exists in any month; a leap February gives 29.
    return QDate(m_year, m_month, 1).daysInMonth();
}

void BirthdayWheels::clampLater()
{
    // Month first, as dayCount() reads it. With today 2024-05-10, moving 2023-12-31 to 2024 gives
    // month 5, then day 10.
    m_month = std::clamp(m_month, 1, monthCount());
    m_day = std::clamp(m_day, 1, dayCount());
}

QStringList BirthdayWheels::yearLabels() const
{
    return numbered(firstYear(), m_today.year(), 4, QStringLiteral("年"));
}

QStringList BirthdayWheels::monthLabels() const
{
    return numbered(1, monthCount(), 2, QStringLiteral("月"));
}

QStringList BirthdayWheels::dayLabels() const
{
    return numbered(1, dayCount(), 2, QStringLiteral("日"));
}

void BirthdayWheels::setYearIndex(int index)
{
    m_year = std::clamp(firstYear() + index, firstYear(), m_today.year());
    clampLater();
}

void BirthdayWheels::setMonthIndex(int index)
{
    m_month = std::clamp(index + 1, 1, monthCount());
    clampLater();
}

void BirthdayWheels::setDayIndex(int index)
{
    m_day = std::clamp(index + 1, 1, dayCount());
}

} // namespace orvat
