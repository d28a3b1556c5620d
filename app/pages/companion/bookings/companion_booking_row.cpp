#include "companion_booking_row.h"

#include "app/components/companion_order/companion_booking_actions.h"

#include <QVBoxLayout>

namespace orvat {

CompanionBookingRow::CompanionBookingRow(ProviderContainer &container,
                                         CompanionBookingRowOptions options,
                                         CompanionBookingCard::Open open, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_options(options)
    , m_open(std::move(open))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("companion-bookings-row"));
    m_layout->setContentsMargins(16, 6, 16, 6);
    m_layout->setSpacing(8);
}

void CompanionBookingRow::bind(const CompanionBooking &booking)
{
    if (m_card && m_card->booking() == booking)
        return;
    // The card is built for one booking; a pooled row gets a new one.
    auto *card = new CompanionBookingCard(booking, m_options.allowMessages, m_open, this);
    if (m_card) {
        m_layout->replaceWidget(m_card, card);
        delete m_card;
    } else {
        m_layout->insertWidget(0, card);
    }
    m_card = card;
    setAccessibleName(booking.productTitle);
    if (!m_options.withActions)
        return;
    if (m_actions) {
        m_actions->setBooking(booking);
    } else {
        m_actions =
            new CompanionBookingActions(m_container, booking, CompanionActionsForm::Bar,
                                        CompanionMainActionPlace::InBar, m_options.guard, this);
        m_layout->addWidget(m_actions);
    }
}

} // namespace orvat
