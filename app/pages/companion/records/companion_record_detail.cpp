/*
 * Loads one payment, refund or dispute record and checks that the reply belongs to the order and
 * record asked for. The loader awaits the booking first for payments and refunds, then reads the
 * raw record and passes both to companionRecordDetail(), which validates and decodes them. Replies
 * that fail these checks end in the same CompanionRecordUnavailable, so a caller cannot tell a
 * malformed record from a foreign one.
 */
#include "companion_record_detail.h"

#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/models/companion/companion_json.h"

#include <QHashFunctions>

namespace orvat {

namespace {

[[noreturn]] void unavailable()
{
    throw CompanionRecordUnavailable();
}

// An amount that must be a whole number of fen, 0 or more.
qint64 nonNegativeAmount(const Json &reply, const char *key)
{
    const std::optional<qint64> amount = companionOptionalParsedInt(reply, key);
    // A missing amount is refused like a negative one: 0 passes, -1 does not.
    if (!amount || *amount < 0)
        unavailable();
    return *amount;
}

// Every record is decoded by its own rules first; a record they refuse is
// unavailable like one of another order.
template <typename Record> Record decoded(const Json &reply)
{
    try {
        return Record::fromJson(reply);
    } catch (const std::exception &) {
        unavailable();
    }
}

} // namespace

size_t qHash(const CompanionRecordKey &key, size_t seed) noexcept
{
    // Hashes all three parts of the key, so records of different kinds that share an id are still
    // told apart.
    return qHashMulti(seed, int(key.kind), key.bookingId, key.recordId);
}

CompanionPath companionRecordPath(CompanionRecordKind kind, const QString &recordId)
{
    switch (kind) {
    case CompanionRecordKind::Payment:
        return std::move(CompanionPath("/payment-attempts").id(recordId).then("/detail"));
    case CompanionRecordKind::Refund:
        return std::move(CompanionPath("/refunds").id(recordId));
    case CompanionRecordKind::Dispute:
        // Leaves the switch for the shared return below, so the function returns a path on every
        // route through it.
        break;
    }
    return std::move(CompanionPath("/disputes").id(recordId));
}

CompanionRecordDetail companionRecordDetail(const CompanionRecordKey &key,
                                            const CompanionBooking *booking, const Json &reply)
{
    if (!reply.is_object() || companionTextAt(reply, "id") != key.recordId ||
        companionTextAt(reply, "booking_id") != key.bookingId)
        unavailable();
    CompanionRecordDetail detail;
    detail.kind = key.kind;
    // Disputes come without a booking, so this branch returns before the booking checks and fills
    // in only the id and the viewer's role.
    if (key.kind == CompanionRecordKind::Dispute) {
        const QString role = companionTextAt(reply, "viewer_role");
        if (role != QLatin1String("buyer") && role != QLatin1String("reporter"))
            unavailable();
        // Null is accepted as no refund amount. Any other value must pass the amount check, whose
        // result is dropped because only the refusal matters here.
        if (!companionField(reply, "refund_minor").is_null())
            nonNegativeAmount(reply, "refund_minor");
        detail.booking.id = key.bookingId;
        detail.booking.viewerRole = role;
        detail.dispute = decoded<CompanionDispute>(reply);
        return detail;
    }
    // Payments and refunds need the matching booking, and only its buyer may see them.
    if (!booking || booking->id != key.bookingId || booking->viewerRole != QLatin1String("buyer"))
        unavailable();
    detail.booking = *booking;
    const qint64 amount = nonNegativeAmount(reply, "amount_minor");
    if (key.kind == CompanionRecordKind::Payment) {
        detail.payment = decoded<CompanionPayment>(reply);
        // The checked amount replaces whatever the decoder stored.
        detail.payment->amountMinor = amount;
    } else {
        detail.refund = decoded<CompanionRefund>(reply);
        detail.refund->amountMinor = amount;
    }
    return detail;
}

QCoro::Task<CompanionRecordDetail> loadCompanionRecordDetail(Ref ref, CompanionRecordKey key)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    std::optional<CompanionBooking> booking;
    if (key.kind != CompanionRecordKind::Dispute) {
        // Kept alive while this load awaits it; the booking page shares the read.
        ref.listen(companionBookingProvider(key.bookingId), [](const auto &...) {});
        auto pending = ref.read(companionBookingProvider(key.bookingId).future());
        booking = co_await std::move(pending);
    }
    // The reader hands the JSON back unchanged, so the checks against the key run on the raw
    // fields before decoding.
    auto read = repository->read(companionRecordPath(key.kind, key.recordId),
                                 [](const Json &data) { return data; });
    const Json reply = co_await std::move(read);
    // The pointer refers to a local of this coroutine; the result copies the booking, so nothing
    // points into the frame afterwards.
    co_return companionRecordDetail(key, booking ? &*booking : nullptr, reply);
}

} // namespace orvat
