/*
 * Runs a service person's side of the marketplace: applying, being reviewed, taking orders or
 * pausing, and seeing counts. The state is spread over three places: the status on the user, the
 * application with its version in companion_provider_profiles, and the public card in
 * CompanionMarket. apply fills the application and sets it pending, review decides it and makes
 * the card on the first approval, and setAccepting then switches that card. profile merges the
 * three into one answer. The remaining methods publish a sample order and help callers filter and
 * trim order views.
 */
#include "companion_provider_desk.h"

#include "companion_booking_seed.h"
#include "companion_machine.h"
#include "world/database.h"
#include "http/api_error.h"
#include "social/social_errors.h"
#include "world/world.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace orvat::standin {

namespace {

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_provider_profiles (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    review_note TEXT NOT NULL,
    real_name TEXT NOT NULL,
    identity_reference TEXT NOT NULL,
    introduction TEXT NOT NULL,
    languages TEXT NOT NULL,
    counts_shown INTEGER NOT NULL
);
)sql";

struct Limit
{
    const char *key;
    qsizetype max;
};
// apply picks these by position, so a new order here would put texts into the wrong columns.
constexpr Limit kFields[] = {
    {"real_name", 100}, {"identity_reference", 100}, {"introduction", 1000}, {"languages", 100}};

// Missing or not a string, blank, and too long each get their own message. The length is taken
// after trimming, so spaces around a text of exactly the maximum do no harm.
QString requiredText(const Json &body, const Limit &limit)
{
    const auto it = body.find(limit.key);
    if (it == body.end() || !it->is_string())
        throw ApiError::invalidParameter(QStringLiteral("缺少 %1").arg(QLatin1String(limit.key)));
    const QString text = toQString(it->get<std::string>()).trimmed();
    if (text.isEmpty())
        throw ApiError::invalidParameter(
            QStringLiteral("%1 不能为空").arg(QLatin1String(limit.key)));
    if (text.size() > limit.max)
        throw ApiError::invalidParameter(
            QStringLiteral("%1 超过 %2 个字符").arg(QLatin1String(limit.key)).arg(limit.max));
    return text;
}

// Loads and parses every order on each call, and dashboard calls it three times. An order with a
// null provider fails the integer test and is skipped before get could throw on it.
int countOf(const CompanionMarket &market, qint64 userId, const QStringList &statuses)
{
    int count = 0;
    for (const Json &booking : market.bookings()) {
        const auto provider = booking.find("provider_user_id");
        if (provider == booking.end() || !provider->is_number_integer() ||
            provider->get<qint64>() != userId)
            continue;
        if (statuses.contains(toQString(booking.value("status", std::string()))))
            ++count;
    }
    return count;
}

} // namespace

CompanionProviderDesk::CompanionProviderDesk(World &world, qint64 now)
    : m_world(world)
    , m_now(now)
{
    m_world.db().exec(kSchema);
}

// An account without a stored row gets a default Row, so callers can load, change and save without
// a separate case for the first time.
CompanionProviderDesk::Row CompanionProviderDesk::row(qint64 userId) const
{
    auto query = m_world.db().prepare(
        "SELECT version, review_note, real_name, identity_reference, introduction, languages, "
        "counts_shown FROM companion_provider_profiles WHERE user_id = ?1");
    query.bindAll(userId);
    Row row;
    if (query.next()) {
        row.version = query.integer(0);
        row.reviewNote = query.text(1);
        row.realName = query.text(2);
        row.identityReference = query.text(3);
        row.introduction = query.text(4);
        row.languages = query.text(5);
        row.countsShown = query.flag(6);
    }
    return row;
}

// Writes every column, so a caller must start from row(); a Row built from scratch would wipe the
// fields it leaves unset.
void CompanionProviderDesk::save(qint64 userId, const Row &row)
{
    m_world.db()
        .prepare(
            "INSERT INTO companion_provider_profiles (user_id, version, review_note, "
            "real_name, identity_reference, introduction, languages, counts_shown) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(user_id) DO UPDATE SET "
            "version = excluded.version, review_note = excluded.review_note, "
            "real_name = excluded.real_name, identity_reference = excluded.identity_reference, "
            "introduction = excluded.introduction, languages = excluded.languages, "
            "counts_shown = excluded.counts_shown")
        .bindAll(userId, row.version, row.reviewNote, row.realName, row.identityReference,
                 row.introduction, row.languages, qint64(row.countsShown ? 1 : 0))
        .run();
}

// An unknown user and an empty status both read as "none", so callers never have to handle an
// empty text.
QString CompanionProviderDesk::statusOf(qint64 userId) const
{
    const auto user = m_world.users.byId(userId);
    const QString status = user ? user->companionProviderStatus : QString();
    return status.isEmpty() ? QStringLiteral("none") : status;
}

// The reverse of statusOf: "none" is stored as an empty QString and not as the word.
void CompanionProviderDesk::setStatus(qint64 userId, const QString &status)
{
    m_world.db()
        .prepare("UPDATE users SET companion_provider_status = ?1 WHERE id = ?2")
        .bindAll(status == QLatin1String("none") ? QString() : status, userId)
        .run();
}

// Where a card exists its name and introduction win over those of the application, since the card
// is what buyers see.
OrderedJson CompanionProviderDesk::profile(qint64 userId)
{
    const Row stored = row(userId);
    const QString status = statusOf(userId);
    const auto user = m_world.users.byId(userId);
    const auto card = CompanionMarket(m_world.db()).provider(userId);
    const bool approved = status == QLatin1String("approved");
    OrderedJson json = OrderedJson::object();
    json["status"] = toStdString(status);
    json["version"] = stored.version;
    QString name = card ? card->displayName : stored.realName;
    // The nickname is the last resort, used when the card's name or, without a card, the real name
    // is empty.
    if (name.isEmpty() && user && user->nickname)
        name = *user->nickname;
    json["display_name"] = toStdString(name);
    json["avatar_url"] = user && user->avatarUrl ? toStdString(*user->avatarUrl) : std::string();
    json["introduction"] = toStdString(card ? card->introduction : stored.introduction);
    // A card can still say it accepts orders after the approval is withdrawn, so the status is
    // required as well.
    json["accepting_orders"] = approved && card && card->acceptingOrders;
    json["qualification_mode"] = approved ? "permanent" : "";
    json["valid_until"] = nullptr;
    json["review_reason"] = toStdString(stored.reviewNote);
    // Mirrors the checks in setAccepting and apply: approved may switch availability, pending may
    // do nothing, and none or rejected may apply. A change there belongs here too.
    OrderedJson actions = OrderedJson::array();
    if (approved)
        actions.push_back("set_availability");
    else if (status != QLatin1String("pending"))
        actions.push_back("apply");
    json["allowed_actions"] = actions;
    return json;
}

// A rejected account may apply again, over its old row. All four texts are checked before save, so
// one bad field stores nothing, and the note of the last review is cleared.
void CompanionProviderDesk::apply(qint64 userId, const Json &body)
{
    const QString status = statusOf(userId);
    if (status == QLatin1String("pending") || status == QLatin1String("approved"))
        throw companionNotAllowed();
    Row stored = row(userId);
    stored.realName = requiredText(body, kFields[0]);
    stored.identityReference = requiredText(body, kFields[1]);
    stored.introduction = requiredText(body, kFields[2]);
    stored.languages = requiredText(body, kFields[3]);
    stored.reviewNote.clear();
    ++stored.version;
    save(userId, stored);
    setStatus(userId, QStringLiteral("pending"));
}

// The body is checked before the status and the version, so a malformed request gets its 400
// whoever sends it.
OrderedJson CompanionProviderDesk::setAccepting(qint64 userId, const Json &body)
{
    const auto accepting = body.find("accepting_orders");
    const auto expected = body.find("expected_version");
    if (accepting == body.end() || !accepting->is_boolean())
        throw ApiError::invalidParameter(QStringLiteral("accepting_orders 必须是布尔值"));
    if (expected == body.end() || !expected->is_number_integer())
        throw ApiError::invalidParameter(QStringLiteral("缺少 expected_version"));
    if (statusOf(userId) != QLatin1String("approved"))
        throw companionNotAllowed();
    Row stored = row(userId);
    // The version is that of the application row, though the flag lives on the card. A client that
    // saw 3 and sends 3 leaves 4 behind; sending 3 again is stale.
    if (expected->get<qint64>() != stored.version)
        throw companionStale();
    CompanionMarket market(m_world.db());
    auto card = market.provider(userId);
    // review makes a card on approval, but the status alone does not prove there is one.
    if (!card)
        throw companionNotAllowed();
    card->acceptingOrders = accepting->get<bool>();
    market.saveProvider(*card);
    ++stored.version;
    save(userId, stored);
    return profile(userId);
}

OrderedJson CompanionProviderDesk::dashboard(qint64 userId)
{
    OrderedJson json = OrderedJson::object();
    // With the counts switched off the answer has no "counts" key at all, which a client can tell
    // from counts of zero.
    if (!row(userId).countsShown)
        return json;
    CompanionMarket market(m_world.db());
    OrderedJson counts = OrderedJson::object();
    counts["pending_confirmation"] = countOf(market, userId, {QStringLiteral("CANDIDATE_HELD")});
    counts["upcoming"] = countOf(market, userId, {QStringLiteral("BOOKED")});
    // An order waiting for completion still counts as in service.
    counts["in_service"] = countOf(
        market, userId, {QStringLiteral("IN_SERVICE"), QStringLiteral("AWAITING_COMPLETION")});
    json["counts"] = counts;
    return json;
}

// Sets any of the four statuses from any other, without looking at the current one. The raised
// version makes a setAccepting based on the earlier profile stale.
void CompanionProviderDesk::review(qint64 userId, const QString &status, const QString &note)
{
    static const QStringList statuses{QStringLiteral("approved"), QStringLiteral("pending"),
                                      QStringLiteral("rejected"), QStringLiteral("none")};
    if (!statuses.contains(status))
        throw ApiError::invalidParameter(QStringLiteral("status 无效"));
    Row stored = row(userId);
    stored.reviewNote = note;
    ++stored.version;
    save(userId, stored);
    setStatus(userId, status);
    CompanionMarket market(m_world.db());
    // Only the first approval makes a card. A later one keeps the existing card with its name,
    // languages and accepting flag, even if the application has changed.
    if (status == QLatin1String("approved") && !market.provider(userId)) {
        const auto user = m_world.users.byId(userId);
        CompanionProviderRecord card;
        card.userId = userId;
        // An account approved without ever applying has no real name, so its nickname is used if
        // it has one.
        card.displayName =
            stored.realName.isEmpty() && user && user->nickname ? *user->nickname : stored.realName;
        card.introduction = stored.introduction;
        // The application holds languages as one typed text, parted by a Western comma, a
        // full-width comma or the Chinese enumeration comma. "中文, English、日本語" becomes three
        // names, trimmed.
        for (const QString &language : stored.languages.split(
                 QRegularExpression(QStringLiteral("[,，、]")), Qt::SkipEmptyParts))
            card.languages.append(language.trimmed());
        card.acceptingOrders = true;
        market.saveProvider(card);
    }
}

// The version stays as it is, so an expected_version a client already holds remains good.
void CompanionProviderDesk::setCountsShown(qint64 userId, bool shown)
{
    Row stored = row(userId);
    stored.countsShown = shown;
    save(userId, stored);
}

// The creation event is added before save because the order is stored as one document. A buyer who
// is unknown or has no nickname leaves the contact name empty.
qint64 CompanionProviderDesk::publishDemand(qint64 buyerId, int days)
{
    CompanionMarket market(m_world.db());
    const auto buyer = m_world.users.byId(buyerId);
    Json b = disneyDayOrder(market.nextId(), buyerId, m_now, days);
    b["rules"] = "服务当日请提前十五分钟到达集合点。";
    b["contact_name"] = buyer && buyer->nickname ? toStdString(*buyer->nickname) : std::string();
    b["events"].push_back(companionEventRecord(CompanionEvent::Created, m_now));
    market.save(b);
    return b["id"].get<qint64>();
}

bool CompanionProviderDesk::startsOn(const OrderedJson &view, const QString &date)
{
    const auto it = view.find("start_at");
    if (it == view.end() || !it->is_string())
        return false;
    const QDateTime start =
        QDateTime::fromString(toQString(it->get<std::string>()), Qt::ISODateWithMs);
    if (!start.isValid())
        return false;
    // The day is that of UTC+8, not of UTC: a start at 16:30 UTC becomes 00:30 and counts for the
    // next day. The ISO text compares directly with the form serviceDateQuery lets through.
    return start.toUTC().addSecs(8 * 3600).date().toString(Qt::ISODate) == date;
}

// No value means no filter, while a value that is present but empty is refused like any other bad
// date.
std::optional<QString> CompanionProviderDesk::serviceDateQuery(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern fixes the shape and the parse checks the calendar: month 13 or 30 February
    // passes the first test and fails the second.
    if (!pattern.match(*value).hasMatch() || !QDate::fromString(*value, Qt::ISODate).isValid())
        throw ApiError::invalidParameter(QStringLiteral("查询参数 service_date 无效"));
    return value;
}

// Works on its own copy, so the caller's view keeps the details. The keys are blanked and not
// removed, so clients find the same fields as in a full view.
OrderedJson CompanionProviderDesk::withoutBuyerDetails(OrderedJson view)
{
    for (const char *key : {"contact_name", "contact_phone", "notes"})
        view[key] = "";
    return view;
}

} // namespace orvat::standin
