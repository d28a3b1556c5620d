#pragma once

#include "app/models/companion/companion_booking.h"

#include <QWidget>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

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
// for. Stacks its blocks when narrow. A list's pooled row moves it to another
// booking with setBooking(), which shows what a new card would.
class CompanionBookingCard : public QWidget
{
    Q_OBJECT
public:
    using Open = std::function<void(const QString &location)>;

    static constexpr int stackBelowWidth = 520;

    CompanionBookingCard(const CompanionBooking &booking, bool allowMessages, Open open,
                         QWidget *parent = nullptr);

    void setBooking(const CompanionBooking &booking);

    const CompanionBooking &booking() const { return m_booking; }
    CompanionBadge *badge() const { return m_badge; }
    QLabel *amountLabel() const { return m_amount; }
    // Null when no service person is known.
    QLabel *providerLabel() const;
    QPushButton *openButton() const { return m_openButton; }
    // Null when the card has no message button.
    QPushButton *messageButton() const;
    bool isStacked() const { return m_stacked; }

    // The height at `width` in the arrangement the card takes there: a list
    // measures its rows on a card it never shows, so never resizes.
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showProvider(const CompanionBooking &booking);
    void setStacked(bool stacked);

    CompanionBooking m_booking;
    bool m_allowMessages;
    Open m_open;
    QString m_destination;
    CompanionPanel *m_panel;
    CompanionCover *m_cover;
    QLabel *m_title;
    QLabel *m_time;
    QLabel *m_people;
    CompanionBadge *m_badge;
    QVBoxLayout *m_details;
    // The service person's row and the message button are hidden, not
    // removed, while the booking has none, so a rebound card keeps one order.
    QWidget *m_providerRow;
    FriendAvatar *m_avatar;
    QLabel *m_provider;
    QLabel *m_confirmHint;
    QLabel *m_amount;
    QHBoxLayout *m_buttons;
    QPushButton *m_openButton;
    QPushButton *m_messages;
    QBoxLayout *m_split;
    bool m_stacked = false;
};

} // namespace orvat
