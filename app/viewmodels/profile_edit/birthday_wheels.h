#pragma once

#include <QDate>
#include <QStringList>

namespace orvat {

// The three columns of the birthday sheet: years from 1900 to this year,
// months and days, none of them past `today`. Changing the year or the month
// pulls the later columns back into what the new choice allows.
class BirthdayWheels
{
public:
    // `initial` is clamped to 1900-01-01 through `today`.
    BirthdayWheels(QDate today, QDate initial);

    QStringList yearLabels() const;  // "1990年"
    QStringList monthLabels() const; // "01月"
    QStringList dayLabels() const;   // "01日"
    int yearIndex() const { return m_year - firstYear(); }
    int monthIndex() const { return m_month - 1; }
    int dayIndex() const { return m_day - 1; }

    void setYearIndex(int index);
    void setMonthIndex(int index);
    void setDayIndex(int index);

    QDate selectedDate() const { return QDate(m_year, m_month, m_day); }
    QDate today() const { return m_today; }

private:
    static int firstYear();
    int monthCount() const;
    int dayCount() const;
    void clampLater();

    QDate m_today;
    int m_year;
    int m_month;
    int m_day;
};

} // namespace orvat
