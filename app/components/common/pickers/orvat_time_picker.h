#pragma once

#include "app/components/common/overlay/orvat_dialog.h"

#include <QTime>
#include <optional>

class QAbstractButton;

namespace orvat {

enum class OrvatTimeSegment { Hour, Minute };

// The app's time picker (24-hour): the hour and minute as two large segments,
// the active one brand green with white digits, over a grid of the hours (or
// of the minutes in steps of five), and "取消" / "确定". Choosing an hour
// moves on to the minutes. On a segment, Up and Down step it (minutes one by
// one), digits type it, Left and Right switch segments; Enter confirms.
class OrvatTimePickerDialog : public OrvatDialog
{
    Q_OBJECT
public:
    // Throws ArgumentError when `initialTime` is invalid. Seconds are dropped.
    explicit OrvatTimePickerDialog(QTime initialTime, QWidget *parent = nullptr);
    ~OrvatTimePickerDialog() override;

    QTime selectedTime() const;
    void setSelectedTime(QTime time);
    OrvatTimeSegment activeSegment() const;
    void setActiveSegment(OrvatTimeSegment segment);

    QAbstractButton *segmentButton(OrvatTimeSegment segment) const;
    // The grid of the active segment's values, and where a value sits in it
    // (empty when it is not on the grid).
    QWidget *valueGrid() const;
    QRect valueRect(int value) const;
    QAbstractButton *cancelButton() const;
    QAbstractButton *confirmButton() const;

signals:
    void selectedTimeChanged(QTime time);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void presented() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Opens the time picker and resolves with the chosen time of day, or nothing
// when it is cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showOrvatTimePicker(const QWidget *context, QTime initialTime);

} // namespace orvat
