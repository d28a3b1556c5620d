#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// A count with "减少" and "增加" buttons, each enabled only while the count
// stays within the range after the step. A count outside the range (the
// limit fell after it was chosen) reads "N位（超出当前上限）" with the error
// "请按当前服务人数上限重新选择" + label + "数量".
class CompanionReserveStepper : public QWidget
{
    Q_OBJECT
public:
    CompanionReserveStepper(const QString &label, QWidget *parent = nullptr);

    void setRange(qint64 minimum, qint64 maximum);
    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    QString label() const { return m_label; }
    bool outOfRange() const;
    QString errorText() const;

    QPushButton *decreaseButton() const { return m_decrease; }
    QPushButton *increaseButton() const { return m_increase; }
    QLabel *countLabel() const { return m_count; }

signals:
    // Only for a step the user took.
    void stepped(qint64 value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void step(qint64 by);
    void refresh();

    QString m_label;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
    qint64 m_value = 0;
    QPushButton *m_decrease;
    QPushButton *m_increase;
    QLabel *m_count;
    QLabel *m_error;
};

} // namespace orvat
