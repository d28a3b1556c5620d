#pragma once

// The reservation form's rules, apart from its widgets: which of the five
// uses the route asks for, the pricing body a quote is asked with, when a
// quote may be asked at all, and what the bottom bar offers.

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_booking_window.h"
#include "app/models/companion/companion_product.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

enum class CompanionReserveMode {
    Catalogue,        // a catalogue product at the platform's price
    BuyerOffer,       // the older demand form: the buyer names a price for a rule
    Revise,           // a booking still waiting for a service person: time, people, notes
    RequoteCatalogue, // a catalogue booking at today's prices
    RequoteOffer,     // a buyer-offer booking at today's prices
};

// What the route hands the page.
struct CompanionReserveRoute
{
    QString productId; // empty in the buyer-offer form
    bool legacyRule = false;
    std::optional<QString> bookingId;        // revise
    std::optional<QString> requoteBookingId; // re-quote

    CompanionReserveMode mode() const;
    // The booking the page starts from, when any.
    std::optional<QString> sourceBookingId() const;
};

bool companionReserveOfferForm(CompanionReserveMode mode);
bool companionReserveRequote(CompanionReserveMode mode);
QString companionReserveTitle(CompanionReserveMode mode);

// The product the revise form shows: the booking's own terms.
CompanionProduct companionReviseProduct(const CompanionBooking &booking);

// The inputs a price depends on.
struct CompanionPricingInputs
{
    std::optional<QDateTime> startAt;
    qint64 adults = 1;
    qint64 children = 0;
    std::optional<QString> couponId;
    QString offerText;
};

// The quote request's body, keys in the service's order: the product (or the
// rule, its version and the offer), `start_at` (null without one), the
// people, and `coupon_id` only when a coupon is chosen.
OrderedJson companionReservePricingBody(CompanionReserveMode mode, const QString &productId,
                                        const CompanionProduct &product,
                                        const CompanionPricingInputs &inputs);

// The pricing body's text when a quote may be asked for these inputs; none
// without a valid offer (buyer-offer form), a start inside `window`, or
// people within the product's limits.
std::optional<QString> companionReserveQuoteSignature(
    CompanionReserveMode mode, const QString &productId, const CompanionProduct &product,
    const std::optional<CompanionBookingWindow> &window, const CompanionPricingInputs &inputs);

// "" when the chosen time is valid, else the notice that says why.
QString companionReserveTimeNotice(const std::optional<CompanionBookingWindow> &window,
                                   const std::optional<QDateTime> &startAt);

enum class CompanionReserveAction { None, Quote, Book, Revise };

struct CompanionReserveBarFacts
{
    CompanionReserveMode mode = CompanionReserveMode::Catalogue;
    bool busy = false;
    bool timeValid = false;
    bool quoteFailed = false;
    bool submitAllowed = false;
    std::optional<CompanionQuote> quote;
    std::optional<qint64> sourcePayableMinor; // the loaded source booking's
    std::optional<qint64> offerMinor;
    qint64 productPriceMinor = 0;
};

struct CompanionReserveBar
{
    QString label;
    QString amount;
    QString hint;
    QString button;
    CompanionReserveAction action = CompanionReserveAction::None;
};

CompanionReserveBar companionReserveBar(const CompanionReserveBarFacts &facts);

// "M月D日" of the Beijing date, "HH:mm" of the Beijing clock time.
QString companionReserveDateText(const QDateTime &instant);
QString companionReserveClockText(const QDateTime &instant);

// The bounded time choice's two sheets over one list of a date's times: each
// distinct Beijing hour ("09时"), then the times of the chosen hour ("09:30",
// valued by their UTC milliseconds).
struct CompanionHourChoice
{
    int hour = 0;
    QString label;
};
QList<CompanionHourChoice> companionReserveHourChoices(const QList<QDateTime> &times);
struct CompanionMinuteChoice
{
    qint64 epochMs = 0;
    QString label;
};
QList<CompanionMinuteChoice> companionReserveMinuteChoices(const QList<QDateTime> &times, int hour);

// Whether the trimmed phone is 1 and ten more ASCII digits.
bool companionReservePhoneValid(const QString &phone);

} // namespace orvat
