#pragma once

#include "app/api/companion/companion_path.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_order_records.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The money records an order carries, each with a page of its own.
enum class CompanionRecordKind { Payment, Refund, Dispute };

// Which record a page shows: the kind, the order from the route and the record.
struct CompanionRecordKey
{
    CompanionRecordKind kind = CompanionRecordKind::Payment;
    QString bookingId;
    QString recordId;

    friend bool operator==(const CompanionRecordKey &, const CompanionRecordKey &) = default;
};
size_t qHash(const CompanionRecordKey &key, size_t seed = 0) noexcept;

// A record that is not this order's, not this buyer's or not readable: the
// page says the record is unavailable rather than show it.
class CompanionRecordUnavailable : public std::exception
{
public:
    const char *what() const noexcept override { return "companion record unavailable"; }
};

// One record with the order it belongs to. A dispute's order is only what its
// reply tells (the id and the viewer's role); the others carry the order read.
struct CompanionRecordDetail
{
    CompanionRecordKind kind = CompanionRecordKind::Payment;
    CompanionBooking booking;
    std::optional<CompanionPayment> payment;
    std::optional<CompanionRefund> refund;
    std::optional<CompanionDispute> dispute;

    bool viewerIsBuyer() const { return booking.viewerRole == QLatin1String("buyer"); }

    friend bool operator==(const CompanionRecordDetail &, const CompanionRecordDetail &) = default;
};

// The record of `reply` for `key`, or CompanionRecordUnavailable: its id and
// `booking_id` must be the key's, a payment's or refund's `amount_minor` an
// integer of 0 or more and its order (`booking`, required for them) the
// key's with this account as buyer; a dispute's `viewer_role` must be
// "buyer" or "reporter" and its `refund_minor`, when given, 0 or more.
CompanionRecordDetail companionRecordDetail(const CompanionRecordKey &key,
                                            const CompanionBooking *booking, const Json &reply);

// The path a record is read from.
CompanionPath companionRecordPath(CompanionRecordKind kind, const QString &recordId);

// Reads the order (payments and refunds, through the shared booking read)
// and the record, then checks them as above.
QCoro::Task<CompanionRecordDetail> loadCompanionRecordDetail(Ref ref, CompanionRecordKey key);
inline const FutureProviderFamily<CompanionRecordDetail, CompanionRecordKey>
    companionRecordDetailProvider(loadCompanionRecordDetail, AutoDispose);

} // namespace orvat
