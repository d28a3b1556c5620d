#pragma once

#include "app/components/common/overlay/orvat_dialog.h"

#include <QDate>
#include <QLocale>
#include <optional>

class QAbstractButton;

namespace orvat {

enum class OrvatDatePickerMode { Day, Year };

// The app's date picker: a dialog with the chosen date in large type over a
// month calendar (or a list of years), and "取消" / "确定". Days outside the
// allowed range are greyed out and cannot be chosen. On the calendar, arrow
// keys move the chosen day, Page Up and Page Down the month; Enter confirms.
class OrvatDatePickerDialog : public OrvatDialog
{
    Q_OBJECT
public:
    // Throws ArgumentError when a date is invalid or `firstDate` is after
    // `lastDate`; an initial date outside the range is moved into it.
    OrvatDatePickerDialog(QDate initialDate, QDate firstDate, QDate lastDate,
                          const QLocale &locale = QLocale(QLocale::Chinese, QLocale::China),
                          QWidget *parent = nullptr);
    ~OrvatDatePickerDialog() override;

    QDate selectedDate() const;
    // Moved into the range; shows the date's month.
    void setSelectedDate(QDate date);
    QDate firstDate() const;
    QDate lastDate() const;
    // The first day of the month on show.
    QDate displayedMonth() const;
    void showMonth(QDate month);

    OrvatDatePickerMode mode() const;
    void setMode(OrvatDatePickerMode mode);

    // The calendar of the month on show, and where a day sits in it (empty
    // when the day is not on show).
    QWidget *dayGrid() const;
    QRect dayRect(QDate date) const;
    // The list of years, and where a year sits in it.
    QWidget *yearGrid() const;
    QRect yearRect(int year) const;

    QAbstractButton *modeButton() const;
    QAbstractButton *previousMonthButton() const;
    QAbstractButton *nextMonthButton() const;
    QAbstractButton *cancelButton() const;
    QAbstractButton *confirmButton() const;

signals:
    void selectedDateChanged(QDate date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void presented() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Opens the date picker and resolves with the chosen date, or nothing when it
// is cancelled or dismissed. Throws as the dialog's constructor does.
QCoro::Task<std::optional<QDate>> showOrvatDatePicker(const QWidget *context, QDate initialDate,
                                                      QDate firstDate, QDate lastDate,
                                                      std::optional<QLocale> locale = std::nullopt);

} // namespace orvat
