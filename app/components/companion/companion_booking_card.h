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
class CompanionPanel;
class FriendAvatar;

// The amount line of a booking card: its label and amount in fen.
struct CompanionCardAmount
{
    QString label;
    qint64 amountMinor = 0;

    QString text() const; // label, one space, the money
    friend bool operator==(const CompanionCardAmount &, const CompanionCardAmount &) = default;
};

// Whether the card shows the booking as its service person sees it: the
// viewer is "provider", or the booking can be claimed (an open request).
bool companionCardIsServicePersonView(const CompanionBooking &booking);
// "约定服务报酬" for the service person; "预计费用" before service;
// "累计实付" once something is paid; "服务费用" otherwise.
CompanionCardAmount companionCardAmount(const CompanionBooking &booking);
// The open-request page for a booking that can be claimed, else the booking page.
QString companionCardDestination(const CompanionBooking &booking);
// "查看需求", "查看进度", "查看人员" or "查看详情".
QString companionCardButtonLabel(const CompanionBooking &booking);

// One booking in a list: cover, title, start, people and status badge; the
// service person when known; the amount; the main button, which hands its
// destination to `open`; and "服务沟通" when messages are allowed and asked
// for. Stacks its blocks when narrow.
class CompanionBookingCard : public QWidget
{
    Q_OBJECT
public:
    using Open = std::function<void(const QString &location)>;

    static constexpr int stackBelowWidth = 520;

    CompanionBookingCard(const CompanionBooking &booking, bool allowMessages, Open open,
                         QWidget *parent = nullptr);

    const CompanionBooking &booking() const { return m_booking; }
    CompanionBadge *badge() const { return m_badge; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *providerLabel() const { return m_provider; }
    QPushButton *openButton() const { return m_openButton; }
    // Null when the card has no message button.
    QPushButton *messageButton() const { return m_messages; }
    bool isStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setStacked(bool stacked);

    CompanionBooking m_booking;
    Open m_open;
    CompanionPanel *m_panel;
    CompanionBadge *m_badge;
    QLabel *m_amount;
    QLabel *m_provider = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_messages = nullptr;
    QBoxLayout *m_split;
    bool m_stacked = false;
};

} // namespace orvat
