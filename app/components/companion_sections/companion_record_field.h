#pragma once

#include <QWidget>

class QLabel;

namespace orvat {

// A label above a value the user can select and copy (ids, times, amounts).
class CompanionRecordField : public QWidget
{
    Q_OBJECT
public:
    CompanionRecordField(const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_label;
    QLabel *m_value;
};

} // namespace orvat
