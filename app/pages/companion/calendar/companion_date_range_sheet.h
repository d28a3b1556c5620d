#pragma once

#include "companion_calendar_rules.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class CompanionMonthGrid;
class OrvatIconButton;

// Two chosen Beijing dates, both included.
struct CompanionDateRange
{
    QDate start;
    QDate end;

    friend bool operator==(const CompanionDateRange &, const CompanionDateRange &) = default;
};

// "选择可接日期": the whole days from a start to an end, picked on a month
// grid (Monday first) between `first` and `last`, or a month from the list.
// Closes through `done` with the range, or with nothing when cancelled.
class CompanionDateRangeSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int narrowWidth = 320;

    CompanionDateRangeSheet(QDate first, QDate initial, QDate last,
                            std::function<void(std::optional<CompanionDateRange>)> done,
                            QWidget *parent = nullptr);

    const CompanionDateRangeChoice &choice() const { return m_choice; }
    QDate visibleMonth() const { return m_month; }
    bool showsMonthList() const { return m_monthList; }
    // The text size against 14 px; large text stacks the fields.
    void setTextScale(qreal scale);
    bool fieldsStacked() const;

    CompanionMonthGrid *grid() const { return m_grid; }
    OrvatIconButton *previousButton() const { return m_previous; }
    OrvatIconButton *nextButton() const { return m_next; }
    QPushButton *monthButton() const { return m_monthButton; }
    QPushButton *startField() const { return m_startField; }
    QPushButton *endField() const { return m_endField; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusLabel() const { return m_status; }

    void showMonth(QDate month);
    void toggleMonthList();
    void tapDay(QDate day);
    void tapStartField();
    void tapEndField();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildGrid();
    void rebuildMonthList();
    void refresh();
    void placeFields();

    CompanionDateRangeChoice m_choice;
    std::function<void(std::optional<CompanionDateRange>)> m_done;
    QDate m_month;
    bool m_monthList = false;
    qreal m_textScale = 1.0;
    OrvatIconButton *m_previous;
    OrvatIconButton *m_next;
    QPushButton *m_monthButton;
    QBoxLayout *m_fields;
    QPushButton *m_startField;
    QPushButton *m_endField;
    QStackedWidget *m_pages;
    QWidget *m_gridPage;
    QVBoxLayout *m_gridColumn;
    CompanionMonthGrid *m_grid = nullptr;
    QWidget *m_listPage;
    QVBoxLayout *m_listColumn;
    QLabel *m_status;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

// Opens the range sheet as a bottom sheet (at most 88% of the window's
// height) and resolves with the chosen range, or nothing when it is closed.
QCoro::Task<std::optional<CompanionDateRange>>
showCompanionDateRangeSheet(const QWidget *context, QDate first, QDate initial, QDate last);

} // namespace orvat
