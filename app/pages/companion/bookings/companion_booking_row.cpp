/*
 * Stacks a booking card and, if the options ask for it, an action bar in one row. Both are created
 * on the first bind and given new bookings after that, so a row can be reused. heightForWidth
 * repeats the layout's sum of margins, parts and spacing by hand.
 */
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

int CompanionBookingRow::heightForWidth(int width) const
{
    const QMargins margins = m_layout->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    int parts = 0;
    // At width 360 the parts get 328. A card of 120 and a bar of 44 make 12 + 120 + 44 + 8 = 184,
    // while a row not yet bound is 12 high.
    for (QWidget *part : {static_cast<QWidget *>(m_card), static_cast<QWidget *>(m_actions)}) {
        if (!part || part->isHidden())
            continue;
        // A row never shown was never polished: its pills lack the sheet's looks.
        part->ensurePolished();
        const int h = part->hasHeightForWidth() ? part->heightForWidth(inner) : -1;
        height += std::max(h < 0 ? part->sizeHint().height() : h, part->minimumHeight());
        ++parts;
    }
    return height + std::max(0, parts - 1) * m_layout->spacing();
}

void CompanionBookingRow::bind(const CompanionBooking &booking)
{
    // An equal booking leaves both parts untouched.
    if (m_card && m_card->booking() == booking)
        return;
    if (m_card) {
        m_card->setBooking(booking);
    } else {
        m_card = new CompanionBookingCard(booking, m_options.allowMessages, m_open, this);
        m_layout->insertWidget(0, m_card);
    }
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
