#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QHash>
#include <QIcon>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace orvat {

// The schedule's small painted icons.
enum class CompanionCalendarGlyph { Previous, Next, Close, Add, Open, Expand, Collapse };
QIcon companionCalendarIcon(CompanionCalendarGlyph glyph, const QColor &color);

// How one day cell looks.
struct CompanionDayLook
{
    bool enabled = true;
    bool chosen = false;    // filled in the accent colour, bold
    bool inRange = false;   // tinted
    bool available = false; // a dot for declared days
    bool reserved = false;  // a dot for taken slots
};

// One day of a month grid: a focusable button showing the day number and
// its dots, read out as "yyyy年M月d日" with its state.
class CompanionDayCell : public QAbstractButton
{
    Q_OBJECT
public:
    CompanionDayCell(QDate day, QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    const CompanionDayLook &look() const { return m_look; }
    void setLook(const CompanionDayLook &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // An arrow key: move by `days`.
    void moveRequested(QDate from, int days);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_day;
    CompanionDayLook m_look;
};

// A month as a grid of 7 columns under a weekday header: blanks before the
// first day, then one cell per day (object name `keyPrefix` + "yyyy-MM-dd"),
// in whole weeks, so at most 42 cells. Arrow keys move the focus between
// enabled days of the month.
class CompanionMonthGrid : public QWidget
{
    Q_OBJECT
public:
    CompanionMonthGrid(QDate month, Qt::DayOfWeek firstDayOfWeek, const QString &keyPrefix,
                       QWidget *parent = nullptr);

    QDate month() const { return m_month; }
    // The cell of `day`, null when the day is not in the month.
    CompanionDayCell *cell(QDate day) const { return m_cells.value(day); }
    QList<CompanionDayCell *> cells() const;
    // Asks `look` for every day again.
    void setLook(const std::function<CompanionDayLook(QDate)> &look);
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    int rowCount() const { return m_rows; }

signals:
    void dayActivated(QDate day);

private:
    void moveFocus(QDate from, int days);

    QDate m_month;
    QGridLayout *m_layout;
    QHash<QDate, CompanionDayCell *> m_cells;
    int m_rows = 0;
    int m_rowHeight = 44;
};

} // namespace orvat
