/*
 * Takes a proposed trip change through the parties' decisions to the point where it alters the
 * order. Changes live inside their booking, so each operation finds the booking by change id,
 * edits a copy of it and hands the whole booking to the machine to save; a check that throws
 * before then leaves the stored order as it was. companionChangeActions() holds the rules on who
 * may do what, and decide() and confirm() test against it. Both ways of taking effect, confirming
 * and paying the difference, end in commit().
 */
#include "companion_changes.h"

#include "http/json_body.h"
#include "social/social_errors.h"
#include "world/stored_json.h"

namespace orvat::standin {

namespace {

// A pending change nobody settled in time has lapsed.
QString statusAt(const Json &change, qint64 now)
{
    const QString status = textOf(change, "status");
    // Lapsing is worked out on reading and the stored status stays "pending". The limit itself
    // counts as late: with `expires_at` 1000 a change is pending at 999 and expired at 1000. A
    // "ready" change does not lapse here.
    if (status == QLatin1String("pending") && integerOf(change, "expires_at") <= now)
        return QStringLiteral("expired");
    return status;
}

bool changeable(const Json &booking)
{
    const QString status = textOf(booking, "status");
    return status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE");
}

// Used both for an unknown id and for a user who is no party to the order, so the answer doesn't
// reveal that the change exists.
ApiError missing()
{
    return ApiError::notFound(QStringLiteral("变更记录不存在"));
}

CompanionRole partyOf(CompanionMachine &machine, const Json &booking, qint64 userId)
{
    const CompanionRole role = machine.roleOf(booking, userId);
    if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
        throw missing();
    return role;
}

} // namespace

QStringList companionChangeActions(const Json &booking, const Json &change, CompanionRole role,
                                   qint64 now)
{
    QStringList actions;
    if (!changeable(booking))
        return actions;
    const QString status = statusAt(change, now);
    if (status == QLatin1String("pending")) {
        // Any role other than buyer or service person counts as having agreed, and so is offered
        // no decision.
        const bool agreed = role == CompanionRole::Buyer      ? flagOf(change, "buyer_accepted")
                            : role == CompanionRole::Provider ? flagOf(change, "provider_accepted")
                                                              : true;
        if (!agreed)
            actions << QStringLiteral("accept") << QStringLiteral("reject");
    } else if (status == QLatin1String("ready") && role == CompanionRole::Buyer) {
        // Zero and negative differences are confirmed, positive ones paid: 500 gives "pay", 0 and
        // -500 give "confirm". The two are never offered together.
        actions << (integerOf(change, "difference_minor") > 0 ? QStringLiteral("pay")
                                                              : QStringLiteral("confirm"));
    }
    return actions;
}

CompanionChanges::CompanionChanges(CompanionMachine &machine)
    : m_machine(machine)
{}

// Searches every booking, since a change id alone doesn't say which order holds it. The pair holds
// a copy of the booking, so edits to it are lost unless the caller saves it. Throws the 404 when
// nothing matches.
std::pair<Json, qsizetype> CompanionChanges::find(qint64 changeId) const
{
    for (Json &booking : m_machine.market().bookings()) {
        const Json &changes = booking.at("changes");
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (integerOf(changes.at(i), "id") == changeId)
                return {booking, qsizetype(i)};
    }
    throw missing();
}

OrderedJson CompanionChanges::change(qint64 changeId, qint64 userId)
{
    const auto [booking, index] = find(changeId);
    const CompanionRole role = partyOf(m_machine, booking, userId);
    return m_machine.changeView(booking, booking.at("changes").at(std::size_t(index)), role);
}

OrderedJson CompanionChanges::decide(qint64 changeId, qint64 userId, const Json &body)
{
    auto [booking, index] = find(changeId);
    const CompanionRole role = partyOf(m_machine, booking, userId);
    // A reference into the local booking, so edits made through it are part of what saveBooking()
    // receives.
    Json &change = booking["changes"][std::size_t(index)];
    // Guards against deciding on outdated terms: if both parties read version 1 and one accepts,
    // the change moves to 2 and the other must read it again before deciding.
    requireCompanionVersion(body, integerOf(change, "version"));
    const Fields fields(body);
    const QString decision = fields.text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw fields.invalid("decision");
    // Also refuses a party that accepts twice, a lapsed change and an order that is no longer
    // booked or in service.
    if (!companionChangeActions(booking, change, role, m_machine.now()).contains(decision))
        throw companionNotAllowed();
    change["version"] = integerOf(change, "version") + 1;
    change["updated_at"] = m_machine.now();
    QString description;
    // One rejection ends the change, even when the other party has already accepted.
    if (decision == QLatin1String("reject")) {
        change["status"] = "rejected";
        description = QStringLiteral("行程变更已被拒绝");
    } else {
        change[role == CompanionRole::Buyer ? "buyer_accepted" : "provider_accepted"] = true;
        // The first acceptance leaves the change "pending" with one flag set; the second makes it
        // "ready". The order's times and amounts stay untouched until commit().
        if (flagOf(change, "buyer_accepted") && flagOf(change, "provider_accepted")) {
            change["status"] = "ready";
            description = QStringLiteral("行程变更双方已同意，等待购买人确认生效");
        } else {
            description = QStringLiteral("行程变更已获同意");
        }
    }
    m_machine.saveBooking(booking, CompanionEvent::ChangeDecided, userId, description);
    return m_machine.changeView(booking, booking.at("changes").at(std::size_t(index)), role);
}

OrderedJson CompanionChanges::confirm(qint64 changeId, qint64 userId, const Json &body)
{
    auto [booking, index] = find(changeId);
    const CompanionRole role = partyOf(m_machine, booking, userId);
    Json &change = booking["changes"][std::size_t(index)];
    requireCompanionVersion(body, integerOf(change, "version"));
    // One with extra cost takes effect only once its difference is paid.
    if (!companionChangeActions(booking, change, role, m_machine.now())
             .contains(QStringLiteral("confirm")))
        throw companionNotAllowed();
    commit(booking, change, userId);
    return m_machine.changeView(booking, booking.at("changes").at(std::size_t(index)), role);
}

OrderedJson CompanionChanges::payDifference(qint64 changeId)
{
    auto [booking, index] = find(changeId);
    Json &change = booking["changes"][std::size_t(index)];
    const qint64 difference = integerOf(change, "difference_minor");
    // Repeats by hand the conditions under which the buyer is offered "pay", as no user id is
    // passed in here. A second call is refused because commit() has moved the status on from
    // "ready".
    if (!changeable(booking) || statusAt(change, m_machine.now()) != QLatin1String("ready") ||
        difference <= 0)
        throw companionNotAllowed();
    const qint64 now = m_machine.now();
    Json attempt = Json::object();
    attempt["id"] = m_machine.market().nextId();
    attempt["status"] = "SUCCEEDED";
    attempt["channel"] = "wechat";
    attempt["amount_minor"] = difference;
    attempt["expires_at"] = now + 30LL * 60 * 1000;
    attempt["change_id"] = changeId;
    attempt["created_at"] = now;
    attempt["paid_at"] = now;
    attempt["updated_at"] = now;
    booking["payment_attempts"].push_back(attempt);
    // Raised before commit(), which adds the same difference to the total and saves both together.
    // With 68000 paid and due, a difference of 5000 brings each to 73000.
    booking["paid_minor"] = integerOf(booking, "paid_minor") + difference;
    const qint64 buyer = integerOf(booking, "buyer_user_id");
    commit(booking, change, buyer);
    return m_machine.changeView(booking, booking.at("changes").at(std::size_t(index)),
                                CompanionRole::Buyer);
}

// Checks nothing itself: callers must have made sure that the change is ready and, if it costs
// more, that the payment is already entered on the booking.
void CompanionChanges::commit(Json &booking, Json &change, qint64 actorId)
{
    const qint64 difference = integerOf(change, "difference_minor");
    change["status"] = "committed";
    change["version"] = integerOf(change, "version") + 1;
    change["updated_at"] = m_machine.now();
    booking["start_at"] = integerOf(change, "start_at");
    booking["end_at"] = integerOf(change, "end_at");
    booking["duration_minutes"] = integerOf(change, "duration_minutes");
    booking["total_minor"] = integerOf(booking, "total_minor") + difference;
    // The service person's income moves by its own delta, which need not equal the buyer's
    // difference.
    booking["provider_income_minor"] =
        integerOf(booking, "provider_income_minor") + integerOf(change, "provider_delta_minor");
    if (difference < 0) {
        // Back the way it was paid, never more than was paid and not refunded.
        const qint64 refundable =
            integerOf(booking, "paid_minor") - integerOf(booking, "refunded_minor");
        // With a difference of -8000, 68000 paid and 65000 already refunded, only 3000 goes back.
        m_machine.refundBooking(booking, std::min(-difference, refundable),
                                QStringLiteral("行程变更退差"));
    }
    m_machine.saveBooking(booking, CompanionEvent::ChangeCommitted, actorId,
                          QStringLiteral("行程变更已生效"));
}

// Does no party check, unlike the calls that take a user id; an unknown change still throws the
// 404.
qint64 CompanionChanges::versionOf(qint64 changeId)
{
    const auto [booking, index] = find(changeId);
    return integerOf(booking.at("changes").at(std::size_t(index)), "version");
}

qint64 CompanionChanges::bookingOf(qint64 changeId)
{
    return integerOf(find(changeId).first, "id");
}

} // namespace orvat::standin
