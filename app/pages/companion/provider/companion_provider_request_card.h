#pragma once

#include "app/models/companion/companion_booking.h"

#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace orvat {

class CompanionBadge;
class CompanionCover;

// The trip of an order as the service person reads it: the service cover,
// the title, the Beijing date, "09:00 – 17:00 · 8小时", the people and the
// place.
class CompanionProviderTripSummary : public QWidget
{
    Q_OBJECT
public:
    static constexpr int coverHeight = 104;

    explicit CompanionProviderTripSummary(const CompanionBooking &booking,
                                          QWidget *parent = nullptr);

    // Shows another order in the same widgets.
    void setBooking(const CompanionBooking &booking);

    // The start and end clocks with the length, as shown.
    static QString timeLine(const CompanionBooking &booking);
    // Every text line, top to bottom.
    QStringList lines() const;

private:
    CompanionCover *m_cover;
    QLabel *m_title;
    QLabel *m_date;
    QLabel *m_time;
    QLabel *m_people;
    QLabel *m_location;
    QStringList m_lines;
};

// One order in the workbench lists: the trip, its badges, the status, and
// the money line with the button that opens it. An open request reads
// "预计服务收入" and "查看需求", an own order "本段服务报酬" and "查看订单".
// The list's pool moves a card between orders with setBooking(), which
// keeps the card's widgets and changes what they show.
class CompanionProviderRequestCard : public QWidget
{
    Q_OBJECT
public:
    using Tap = std::function<void(const CompanionBooking &booking)>;

    static constexpr int stackBelowWidth = 300;

    CompanionProviderRequestCard(bool available, Tap tap, QWidget *parent = nullptr);
    CompanionProviderRequestCard(const CompanionBooking &booking, bool available, Tap tap,
                                 QWidget *parent = nullptr);

    void setBooking(const CompanionBooking &booking);
    const CompanionBooking &booking() const { return m_booking; }
    bool available() const { return m_available; }

    // Whether the money and the button stack: narrower than 300 or a text
    // scale that makes 14-point text larger than 18.
    static bool stacksAt(int width, qreal textScale);
    void setTextScale(qreal textScale);
    bool isStacked() const { return m_stacked; }

    QPushButton *openButton() const { return m_open; }
    QLabel *moneyLabel() const { return m_money; }
    CompanionBadge *statusBadge() const { return m_status; }
    CompanionProviderTripSummary *summary() const { return m_summary; }
    // The badges above the status: the service label and the guardian note.
    QStringList badgeTexts() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class MoneyLine;

    void bind(const CompanionBooking &booking);
    void relayout();

    CompanionBooking m_booking;
    bool m_bound = false;
    bool m_available;
    Tap m_tap;
    qreal m_textScale = 1.0;
    bool m_stacked = false;
    CompanionProviderTripSummary *m_summary = nullptr;
    QWidget *m_badgeRow = nullptr;
    CompanionBadge *m_serviceBadge = nullptr;
    CompanionBadge *m_guardianBadge = nullptr;
    CompanionBadge *m_status = nullptr;
    QLabel *m_money = nullptr;
    QLabel *m_moneyCaption = nullptr;
    QPushButton *m_open = nullptr;
    MoneyLine *m_moneyLine = nullptr;
    QStringList m_badges;
};

} // namespace orvat
