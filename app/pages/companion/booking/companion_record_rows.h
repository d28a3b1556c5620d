#pragma once

#include <QAbstractButton>
#include <QString>

namespace orvat {

// One tappable record line of the booking page (a payment, a refund, a trip
// change): a title, a line below it and a trailing hint, painted in one widget
// so long lists stay cheap. A button to assistive technology, named by its text.
class CompanionRecordRow : public QAbstractButton
{
    Q_OBJECT
public:
    CompanionRecordRow(QString title, QString detail, QString trailing, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString detail() const { return m_detail; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_detail;
    QString m_trailing;
};

} // namespace orvat
