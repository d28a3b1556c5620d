/*
 * Stores staff replacements as entries in the "replacements" array of an order's own JSON
 * document. A step loads a copy of the order, works out which side the caller is on, checks the
 * version and the allowed actions, edits the copy and saves the whole order. An entry goes from
 * pending to ready once both sides accept, and to committed when the new service person enters the
 * buyer's code; a rejection ends it before that. Lapsing is worked out from the deadline on
 * reading and is not written back.
 */
#include "companion_replacements.h"

#include "http/json_body.h"
#include "social/social_errors.h"
#include "world/stored_json.h"
#include "world/world.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

namespace orvat::standin {

namespace {

// All in milliseconds: a decision has 24 hours (86,400,000), a handover 4 hours (14,400,000), a
// code 10 minutes (600,000).
constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kDecisionLife = 24 * 60 * kMinute;
constexpr qint64 kHandoverLife = 4 * 60 * kMinute;
constexpr qint64 kCodeLife = 10 * kMinute;

std::string iso(qint64 millis)
{
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// One answer for an unknown id and for a user who is no party to the replacement, so a caller
// can't tell the two apart.
ApiError missing()
{
    return ApiError::notFound(QStringLiteral("替换记录不存在"));
}

// Returns a copy, so a change to the list reaches the order only when it is assigned back, as
// propose and handoverCode do. A missing or non-array field reads as an empty list.
Json replacementsOf(const Json &booking)
{
    const auto it = booking.find("replacements");
    return it != booking.end() && it->is_array() ? *it : Json::array();
}

// A replacement nobody settled before its step's deadline has lapsed.
QString statusAt(const Json &replacement, qint64 now)
{
    const QString status = textOf(replacement, "status");
    // A deadline equal to now has already lapsed. Rejected and committed entries keep their
    // status, whatever their deadline.
    if ((status == QLatin1String("pending") || status == QLatin1String("ready")) &&
        integerOf(replacement, "expires_at") <= now)
        return QStringLiteral("expired");
    return status;
}

enum class Side { None, Buyer, OldProvider, NewProvider };

// The new service person is tested first. After a handover the order's provider is that same user,
// who still counts as NewProvider here, while the former provider matches nothing and gets None.
// An order without a provider matches no one as OldProvider.
Side sideOf(const Json &booking, const Json &replacement, qint64 userId)
{
    if (integerOf(replacement, "new_provider_user_id") == userId)
        return Side::NewProvider;
    if (integerOf(booking, "buyer_user_id") == userId)
        return Side::Buyer;
    if (optionalOf(booking, "provider_user_id") == userId)
        return Side::OldProvider;
    return Side::None;
}

// Outside these two statuses no action is offered on an entry and no new replacement can be
// proposed.
bool running(const Json &booking)
{
    const QString status = textOf(booking, "status");
    return status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE");
}

// The single source of what a side may do: view shows the list to the caller, and decide,
// handoverCode and handover refuse what it lacks. A new action therefore belongs here first.
QStringList actionsFor(const Json &booking, const Json &replacement, Side side, qint64 now)
{
    QStringList actions;
    if (!running(booking))
        return actions;
    const QString status = statusAt(replacement, now);
    if (status == QLatin1String("pending")) {
        // A side with no say counts as agreed and so gets no actions. If the buyer has accepted
        // and the new person has not, the buyer's list is empty and the new person's is accept and
        // reject.
        const bool agreed = side == Side::Buyer         ? flagOf(replacement, "buyer_accepted")
                            : side == Side::NewProvider ? flagOf(replacement, "provider_accepted")
                                                        : true;
        if (!agreed)
            actions << QStringLiteral("accept") << QStringLiteral("reject");
    } else if (status == QLatin1String("ready")) {
        // Both parties can still withdraw while the entry is ready, even after having accepted it.
        if (side == Side::Buyer)
            actions << QStringLiteral("handover_code") << QStringLiteral("reject");
        else if (side == Side::NewProvider)
            actions << QStringLiteral("handover") << QStringLiteral("reject");
    }
    return actions;
}

} // namespace

bool companionHandoverCodeRequest(const Json &body)
{
    return textOf(body, "action") == QLatin1String("handover");
}

CompanionReplacements::CompanionReplacements(CompanionMachine &machine, World &world)
    : m_machine(machine)
    , m_world(world)
{}

// Scans the orders one by one, since entries have no index of their own. The result is a copy of
// the order plus the entry's position in its "replacements" array; callers edit that copy and must
// save it for a change to last.
std::pair<Json, std::size_t> CompanionReplacements::find(qint64 replacementId) const
{
    for (const Json &booking : m_machine.market().bookings()) {
        const Json list = replacementsOf(booking);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (integerOf(list.at(i), "id") == replacementId)
                return {booking, i};
    }
    throw missing();
}

// Builds the answer for one viewer: fields meant for another side are null, not left out. Callers
// must turn away Side::None first, because the role at the end falls back to "provider" for it.
OrderedJson CompanionReplacements::view(const Json &booking, const Json &r, qint64 userId) const
{
    const Side side = sideOf(booking, r, userId);
    // Read once, so that the status and the allowed actions are judged at the same moment.
    const qint64 now = m_machine.now();
    OrderedJson json = OrderedJson::object();
    json["id"] = QString::number(integerOf(r, "id")).toStdString();
    json["version"] = integerOf(r, "version");
    // Only the buyer asks for a code, so only the buyer needs the order's version.
    json["booking_version"] =
        side == Side::Buyer ? OrderedJson(integerOf(booking, "version")) : OrderedJson();
    json["booking_id"] = QString::number(integerOf(booking, "id")).toStdString();
    json["provider_name"] = toStdString(textOf(r, "new_provider_name"));
    json["old_provider_name"] = toStdString(textOf(r, "old_provider_name"));
    json["booking_status"] = toStdString(textOf(booking, "status"));
    json["location_name"] = toStdString(textOf(booking, "location_name"));
    json["status"] = toStdString(statusAt(r, now));
    json["product_title"] = toStdString(textOf(booking, "product_title"));
    json["rules"] = toStdString(textOf(r, "rules"));
    json["buyer_accepted"] = flagOf(r, "buyer_accepted");
    json["provider_accepted"] = flagOf(r, "provider_accepted");
    json["expires_at"] = iso(integerOf(r, "expires_at"));
    json["adults"] = integerOf(booking, "adults");
    json["children"] = integerOf(booking, "children");
    // The pay is the new service person's business alone.
    json["new_provider_income_minor"] =
        side == Side::NewProvider ? OrderedJson(integerOf(r, "income_minor")) : OrderedJson();
    json["start_at"] = iso(integerOf(r, "start_at"));
    json["end_at"] = iso(integerOf(r, "end_at"));
    OrderedJson actions = OrderedJson::array();
    for (const QString &action : actionsFor(booking, r, side, now))
        actions.push_back(action.toStdString());
    json["allowed_actions"] = actions;
    json["viewer_role"] = side == Side::Buyer         ? "buyer"
                          : side == Side::NewProvider ? "new_provider"
                                                      : "provider";
    return json;
}

// Settled and lapsed offers are listed too, as there is no filter on status. propose appends, so
// prepending puts the latest entry of an order first.
QList<OrderedJson> CompanionReplacements::offers(qint64 userId)
{
    QList<OrderedJson> found;
    for (const Json &booking : m_machine.market().bookings())
        for (const Json &r : replacementsOf(booking))
            if (integerOf(r, "new_provider_user_id") == userId)
                found.prepend(view(booking, r, userId));
    return found;
}

QList<OrderedJson> CompanionReplacements::ofBooking(qint64 bookingId, qint64 userId)
{
    const Json booking = m_machine.document(bookingId);
    QList<OrderedJson> found;
    // Tracked apart from the results, because a buyer or provider of an order without replacements
    // must get an empty list, not a 404.
    bool party = integerOf(booking, "buyer_user_id") == userId ||
                 optionalOf(booking, "provider_user_id") == userId;
    for (const Json &r : replacementsOf(booking)) {
        // The side is judged per entry, so someone offered one segment sees that entry and not
        // those offered to other people.
        if (sideOf(booking, r, userId) == Side::None)
            continue;
        party = true;
        found.prepend(view(booking, r, userId));
    }
    if (!party)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    return found;
}

OrderedJson CompanionReplacements::offer(qint64 replacementId, qint64 userId)
{
    const auto [booking, index] = find(replacementId);
    const Json &r = booking.at("replacements").at(index);
    if (sideOf(booking, r, userId) == Side::None)
        throw missing();
    return view(booking, r, userId);
}

OrderedJson CompanionReplacements::decide(qint64 replacementId, qint64 userId, const Json &body)
{
    auto [booking, index] = find(replacementId);
    // A reference into the local copy of the order: edits through it are part of what saveBooking
    // receives.
    Json &r = booking["replacements"][index];
    const Side side = sideOf(booking, r, userId);
    if (side == Side::None)
        throw missing();
    requireCompanionVersion(body, integerOf(r, "version"));
    const Fields fields(body);
    const QString decision = fields.text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw fields.invalid("decision");
    // This also refuses a second accept, and a reject from a side that has accepted while the
    // other is still deciding.
    if (!actionsFor(booking, r, side, m_machine.now()).contains(decision))
        throw companionNotAllowed();
    // The first acceptance already makes the other side's copy stale. From version 1, the buyer's
    // accept gives 2; the new person must then send 2, and their accept gives 3.
    r["version"] = integerOf(r, "version") + 1;
    QString description;
    if (decision == QLatin1String("reject")) {
        r["status"] = "rejected";
        // Once withdrawn, the entry has no code left for issuedCode to report.
        r.erase("handover_code");
        description = QStringLiteral("人员替换已撤回");
    } else {
        r[side == Side::Buyer ? "buyer_accepted" : "provider_accepted"] = true;
        if (flagOf(r, "buyer_accepted") && flagOf(r, "provider_accepted")) {
            r["status"] = "ready";
            // The second acceptance replaces the decision deadline. Proposed at 09:00 and agreed
            // at 20:00, the entry now lapses at midnight, not at 09:00 the next day.
            r["expires_at"] = m_machine.now() + kHandoverLife;
            description = QStringLiteral("人员替换双方已确认，等待现场交接");
        } else {
            description = QStringLiteral("人员替换已获确认");
        }
    }
    m_machine.saveBooking(booking, CompanionEvent::ReplacementDecided, userId, description);
    return view(booking, booking.at("replacements").at(index), userId);
}

// Checks the order's version, not the entry's, and answers 404 to anyone but the buyer, the
// service person included.
OrderedJson CompanionReplacements::handoverCode(qint64 bookingId, qint64 userId, const Json &body)
{
    Json booking = m_machine.document(bookingId);
    if (integerOf(booking, "buyer_user_id") != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    requireCompanionVersion(body, integerOf(booking, "version"));
    const Fields fields(body);
    const QString id = fields.text("replacement_id", 32);
    bool ok = false;
    const qint64 replacementId = id.toLongLong(&ok);
    if (!ok)
        throw fields.invalid("replacement_id");
    // The loop changes this copy, so it has to be put back into the order before saving.
    Json list = replacementsOf(booking);
    for (Json &r : list) {
        if (integerOf(r, "id") != replacementId)
            continue;
        // The caller is known to be the buyer here, so the side is fixed. The entry must be ready
        // and not lapsed.
        if (!actionsFor(booking, r, Side::Buyer, m_machine.now())
                 .contains(QStringLiteral("handover_code")))
            throw companionNotAllowed();
        // Draws 0 to 999999 and pads to six digits, so 42 becomes "000042". handover compares text
        // and wants six digits, so the zeros must stay.
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000),
                                                      6, 10, QLatin1Char('0'));
        Json issued = Json::object();
        issued["code"] = code.toStdString();
        // The code's life does not extend the entry's: issued three minutes before the entry
        // lapses, it works for three minutes.
        issued["expires_at"] = m_machine.now() + kCodeLife;
        // Overwrites an earlier code, which stops working at once. The entry's version stays as it
        // was, so the new service person can go on using the one they hold.
        r["handover_code"] = issued;
        booking["replacements"] = list;
        // The order itself does not change: no version, event or notice.
        m_machine.market().save(booking);
        OrderedJson json = OrderedJson::object();
        json["code"] = code.toStdString();
        json["expires_at"] = iso(m_machine.now() + kCodeLife);
        return json;
    }
    throw missing();
}

OrderedJson CompanionReplacements::handover(qint64 replacementId, qint64 userId, const Json &body)
{
    auto [booking, index] = find(replacementId);
    Json &r = booking["replacements"][index];
    const Side side = sideOf(booking, r, userId);
    if (side == Side::None)
        throw missing();
    requireCompanionVersion(body, integerOf(r, "version"));
    // actionsFor grants this to the new service person alone, and only while the entry is ready.
    if (!actionsFor(booking, r, side, m_machine.now()).contains(QStringLiteral("handover")))
        throw companionNotAllowed();
    const Fields fields(body);
    const QString code = fields.text("code", 16);
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(code).hasMatch())
        throw fields.invalid("code");
    // A code that was never issued, differs or has lapsed gives the same conflict. The tests run
    // in this order because the entry must exist before it is read; a code expiring exactly now is
    // refused.
    const auto issued = r.find("handover_code");
    if (issued == r.end() || !issued->is_object() || textOf(*issued, "code") != code ||
        integerOf(*issued, "expires_at") <= m_machine.now())
        throw stateConflict(QStringLiteral("交接码不正确或已过期"));
    r["status"] = "committed";
    r["version"] = integerOf(r, "version") + 1;
    // Makes the code single-use. The iterator `issued` is invalid from here on, so its checks must
    // come before this.
    r.erase("handover_code");
    // Moves the order itself: from now on sideOf no longer finds the former provider. Their name
    // remains in the entry's old_provider_name.
    booking["provider_user_id"] = integerOf(r, "new_provider_user_id");
    booking["provider_name"] = textOf(r, "new_provider_name").toStdString();
    m_machine.saveBooking(booking, CompanionEvent::ReplacementHandoverCompleted, userId);
    return view(booking, booking.at("replacements").at(index), userId);
}

// Needs a running order that has a service person, and a different, existing user to take over.
OrderedJson CompanionReplacements::propose(qint64 bookingId, qint64 newProviderId)
{
    Json booking = m_machine.document(bookingId);
    if (!running(booking) || !optionalOf(booking, "provider_user_id"))
        throw companionNotAllowed();
    if (optionalOf(booking, "provider_user_id") == newProviderId)
        throw stateConflict(QStringLiteral("新人员不能是当前服务人员"));
    Json list = replacementsOf(booking);
    for (const Json &r : list) {
        // Uses the computed status, so a lapsed entry does not block a new proposal though it is
        // still stored as pending or ready.
        const QString status = statusAt(r, m_machine.now());
        if (status == QLatin1String("pending") || status == QLatin1String("ready"))
            throw stateConflict(QStringLiteral("已有进行中的人员替换"));
    }
    const auto user = m_world.users.byId(newProviderId);
    if (!user)
        throw ApiError::notFound(QStringLiteral("新服务人员不存在"));
    const qint64 now = m_machine.now();
    Json r = Json::object();
    r["id"] = m_machine.market().nextId();
    r["version"] = 1;
    r["status"] = "pending";
    r["old_provider_name"] = textOf(booking, "provider_name").toStdString();
    r["new_provider_user_id"] = newProviderId;
    r["new_provider_name"] = user->nickname.value_or(QStringLiteral("服务人员")).toStdString();
    // The segment can't begin in the past: an order begun at 09:00 and proposed at 11:00 gets
    // 11:00, while one still ahead keeps its own start.
    r["start_at"] = std::max(now, integerOf(booking, "start_at"));
    r["end_at"] = integerOf(booking, "end_at");
    r["buyer_accepted"] = false;
    r["provider_accepted"] = false;
    r["expires_at"] = now + kDecisionLife;
    // Half of the order's income, whatever time is left, rounded down by integer division: 30001
    // gives 15000.
    r["income_minor"] = integerOf(booking, "provider_income_minor") / 2;
    r["rules"] = "新服务人员到场并核验交接码后接续服务；交接前原服务人员继续履约。";
    list.push_back(r);
    booking["replacements"] = list;
    m_machine.saveBooking(booking, CompanionEvent::ReplacementOffered, 0);
    // Seen as the new service person, so the income is filled in and booking_version is null.
    return view(booking, r, newProviderId);
}

// Does not look at the code's deadline, so a lapsed code is still returned. Empty before the first
// code and after a rejection or handover, which erase it; an unknown id throws.
std::optional<QString> CompanionReplacements::issuedCode(qint64 replacementId)
{
    const auto [booking, index] = find(replacementId);
    const Json &r = booking.at("replacements").at(index);
    const auto issued = r.find("handover_code");
    if (issued == r.end() || !issued->is_object())
        return std::nullopt;
    return textOf(*issued, "code");
}

} // namespace orvat::standin
