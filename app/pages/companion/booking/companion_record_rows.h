#pragma once

#include <QAbstractButton>
#include <QList>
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

// The order's timeline: one entry per event, its label over its time,
// painted in one widget (an order may carry hundreds of events), only the
// rows in the exposed area. Assistive technology reads the whole timeline as
// the widget's description.
class CompanionTimelineList : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString label;
        QString time;
    };

    explicit CompanionTimelineList(QList<Entry> entries, QWidget *parent = nullptr);

    const QList<Entry> &entries() const { return m_entries; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Entry> m_entries;
};

} // namespace orvat
