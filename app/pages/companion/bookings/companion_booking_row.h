#pragma once

#include "app/components/companion/companion_booking_card.h"
#include "app/models/companion/companion_booking.h"

#include <QWidget>

class QVBoxLayout;

namespace orvat {

class ActionGuard;
class CompanionBookingActions;
class ProviderContainer;

// What a row of the booking list carries besides its card.
struct CompanionBookingRowOptions
{
    bool allowMessages = true;
    // Claimable requests: the action bar below the card, its taps under `guard`.
    bool withActions = false;
    ActionGuard *guard = nullptr;
};

// One row of the booking list: the card and, for open requests, the action
// bar. The list's pool moves it between bookings with bind().
class CompanionBookingRow : public QWidget
{
    Q_OBJECT
public:
    CompanionBookingRow(ProviderContainer &container, CompanionBookingRowOptions options,
                        CompanionBookingCard::Open open, QWidget *parent = nullptr);

    void bind(const CompanionBooking &booking);

    CompanionBookingCard *card() const { return m_card; }

    // The list sizes a row by these, measured on a row it never shows: the
    // card's own measure (its arrangement at the width, in the looks it will
    // wear), not the layout's, which asks the card's layout past the card.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Null unless the row carries actions.
    CompanionBookingActions *actions() const { return m_actions; }

private:
    ProviderContainer &m_container;
    CompanionBookingRowOptions m_options;
    CompanionBookingCard::Open m_open;
    QVBoxLayout *m_layout;
    CompanionBookingCard *m_card = nullptr;
    CompanionBookingActions *m_actions = nullptr;
};

} // namespace orvat
