#pragma once

#include "companion_catalog.h"
#include "companion_machine.h"
#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::standin {

class World;

// Quotes and the bookings made from them. A quote fixes the price of one
// booking for a while (ten minutes unless the control shortens it) and may
// be used once, by the account that asked for it; a coupon it counted is
// spent by the booking. Every body is checked key
// by key in the order the client builds it, so the first fault named is the
// first bad key.
class CompanionQuotes
{
public:
    CompanionQuotes(World &world, qint64 now);

    // POST /quotes: a catalogue product at the platform's price.
    OrderedJson quote(qint64 userId, const Json &body);
    // POST /demand-quotes: a pricing rule at the buyer's offer.
    OrderedJson demandQuote(qint64 userId, const Json &body);
    // POST /direct-demand-quotes: a freely described outing at the buyer's offer.
    OrderedJson directDemandQuote(qint64 userId, const Json &body);

    // POST /bookings: a MATCHING order from an unexpired, unused quote.
    OrderedJson createBooking(qint64 userId, const Json &body);
    // POST /bookings/{id}/requote: the order closes and a new one from the
    // quote waits for a service person, with the old contact and notes.
    OrderedJson requote(qint64 bookingId, qint64 userId, const Json &body);
    // POST /bookings/{id}/revise: time, people and notes of a MATCHING order.
    OrderedJson revise(qint64 bookingId, qint64 userId, const Json &body);

private:
    OrderedJson store(qint64 userId, const Json &order, const QString &couponId);
    Json usableQuote(qint64 userId, const Json &body);
    qint64 discountOf(qint64 userId, const Json &body, const QString &productId, qint64 total,
                      QString *couponId) const;
    void markUsed(qint64 quoteId, qint64 bookingId);

    World &m_world;
    CompanionCatalog m_catalog;
    CompanionMachine m_machine;
    qint64 m_now;
};

} // namespace orvat::standin
