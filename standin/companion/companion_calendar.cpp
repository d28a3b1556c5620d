/*
 * Shows a service person's time as one sorted list made of three sources: the date ranges they
 * declared, locked slots, and the slots of their current orders. Ranges and holds have tables
 * here, while order slots are worked out from the market's orders at each call and so follow their
 * status. The ranges also decide which days an order may touch. Ranges are stored as Beijing dates
 * and everything else as epoch milliseconds, with beijingDate and beijingDayStart converting
 * between them.
 */
#include "companion_calendar.h"

#include "companion_market.h"
#include "world/database.h"
#include "http/api_error.h"
#include "social/social_errors.h"
#include "social/social_seed.h"
#include "world/world.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace orvat::standin {

namespace {

// Both days of a range belong to it, while a hold ends at the instant end_at. Existing tables are
// left alone, so the constructor can run this each time.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_calendar_ranges (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_calendar_holds (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    start_at INTEGER NOT NULL,
    end_at INTEGER NOT NULL
);
)sql";

// Beijing keeps UTC+8 all year, so a constant shift is enough to change between its days and UTC.
constexpr qint64 kBeijingOffset = 8 * 3600 * 1000LL;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The order states that hold a slot of the service person.
const QStringList kHolding{
    QStringLiteral("CANDIDATE_HELD"),  QStringLiteral("AWAITING_PAYMENT"),
    QStringLiteral("PAYMENT_PENDING"), QStringLiteral("BOOKED"),
    QStringLiteral("IN_SERVICE"),      QStringLiteral("AWAITING_COMPLETION")};

std::string utcText(qint64 millis)
{
    return toStdString(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODate));
}

// Reads a required date. A missing or non-string field and a malformed date give different
// messages, both naming the field.
QDate dateField(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw ApiError::invalidParameter(QStringLiteral("缺少 %1").arg(QLatin1String(key)));
    const QString text = toQString(it->get<std::string>());
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text, kDateFormat);
    // The pattern insists on the exact digits and dashes, and isValid() rejects days that do not
    // exist, such as 2025-02-30.
    if (!pattern.match(text).hasMatch() || !date.isValid())
        throw ApiError::invalidParameter(
            QStringLiteral("%1 须为 yyyy-MM-dd 日期").arg(QLatin1String(key)));
    return date;
}

// A missing field and one of another type look the same to the caller, which then refuses, skips
// or uses a default. The text "3" is not an integer here.
std::optional<qint64> integerField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// The common shape of the three kinds. Ids are text because holds and orders carry a prefix;
// booking_id is null except for an order's slot.
OrderedJson entry(const std::string &id, qint64 version, const char *kind, qint64 startAt,
                  qint64 endAt, const QString &title, const std::optional<qint64> &bookingId)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["version"] = version;
    json["kind"] = kind;
    json["start_at"] = utcText(startAt);
    json["end_at"] = utcText(endAt);
    json["product_title"] = toStdString(title);
    json["booking_id"] = bookingId ? OrderedJson(std::to_string(*bookingId)) : OrderedJson(nullptr);
    return json;
}

} // namespace

// `now` is fixed for the life of the object, so an instance kept past midnight still judges new
// ranges by the old day.
CompanionCalendar::CompanionCalendar(World &world, qint64 now)
    : m_world(world)
    , m_now(now)
{
    m_world.db().exec(kSchema);
}

QDate CompanionCalendar::beijingDate(qint64 millis)
{
    // Shifting first makes the UTC date the Beijing one: 20:00 UTC on 1 March becomes 04:00 on 2
    // March.
    return QDateTime::fromMSecsSinceEpoch(millis + kBeijingOffset, Qt::UTC).date();
}

qint64 CompanionCalendar::beijingDayStart(QDate day)
{
    // The reverse of beijingDate: 2 March starts at 16:00 UTC on 1 March.
    return QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - kBeijingOffset;
}

QList<CompanionCalendar::Range> CompanionCalendar::ranges(qint64 userId) const
{
    auto query = m_world.db().prepare(
        "SELECT id, version, start_date, end_date FROM companion_calendar_ranges "
        "WHERE user_id = ?1 ORDER BY id");
    query.bindAll(userId);
    QList<Range> list;
    while (query.next())
        list.append({query.integer(0), query.integer(1),
                     QDate::fromString(query.text(2), kDateFormat),
                     QDate::fromString(query.text(3), kDateFormat)});
    return list;
}

QList<OrderedJson> CompanionCalendar::entries(qint64 userId, qint64 from, qint64 to)
{
    struct Found
    {
        qint64 startAt;
        std::string id;
        OrderedJson json;
    };
    QList<Found> found;
    const auto overlaps = [from, to](qint64 startAt, qint64 endAt) {
        // Touching is not overlapping: a slot from 12:00 to 13:00 is left out of a window that
        // starts at 13:00.
        return startAt < to && endAt > from;
    };
    for (const Range &range : ranges(userId)) {
        const qint64 startAt = beijingDayStart(range.start);
        // The last day counts in full, so the entry ends where the next day starts; a range of one
        // day lasts 24 hours.
        const qint64 endAt = beijingDayStart(range.end.addDays(1));
        if (overlaps(startAt, endAt))
            found.append({startAt, std::to_string(range.id),
                          entry(std::to_string(range.id), range.version, "available", startAt,
                                endAt, QString(), std::nullopt)});
    }
    auto holds = m_world.db().prepare(
        "SELECT id, start_at, end_at FROM companion_calendar_holds WHERE user_id = ?1");
    holds.bindAll(userId);
    while (holds.next()) {
        const qint64 startAt = holds.integer(1);
        const qint64 endAt = holds.integer(2);
        // The prefix keeps holds apart from ranges, whose ids are bare numbers, and lets remove()
        // recognise them.
        const std::string id = "hold-" + std::to_string(holds.integer(0));
        if (overlaps(startAt, endAt))
            found.append(
                {startAt, id, entry(id, 1, "locked", startAt, endAt, QString(), std::nullopt)});
    }
    for (const Json &booking : CompanionMarket(m_world.db()).bookings()) {
        // An order without a service person yields no integer and never equals userId, so
        // unassigned orders drop out here, as do those whose status holds no slot.
        if (integerField(booking, "provider_user_id") != userId ||
            !kHolding.contains(toQString(booking.value("status", std::string()))))
            continue;
        const auto startAt = integerField(booking, "start_at");
        const auto endAt = integerField(booking, "end_at");
        if (!startAt || !endAt || !overlaps(*startAt, *endAt))
            continue;
        const qint64 bookingId = integerField(booking, "id").value_or(0);
        const std::string id = "booking-" + std::to_string(bookingId);
        found.append(
            {*startAt, id,
             entry(id, integerField(booking, "version").value_or(1), "reserved", *startAt, *endAt,
                   toQString(booking.value("product_title", std::string())), bookingId)});
    }
    // Equal start times are ordered by id as text, so "hold-10" comes before "hold-9"; this keeps
    // the list the same between calls.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.startAt != b.startAt ? a.startAt < b.startAt : a.id < b.id;
    });
    QList<OrderedJson> list;
    for (const Found &item : found)
        list.append(item.json);
    return list;
}

// Overlap with earlier ranges is not looked at: each call stores a new row, and a day covered
// twice is simply declared.
OrderedJson CompanionCalendar::addRange(qint64 userId, const Json &body)
{
    const QDate start = dateField(body, "start_date");
    const QDate end = dateField(body, "end_date");
    if (end < start)
        throw ApiError::invalidParameter(QStringLiteral("结束日期不能早于开始日期"));
    const QDate today = beijingDate(m_now);
    if (start < today)
        throw ApiError::invalidParameter(QStringLiteral("开始日期不能早于今天"));
    // Day 365 counted from today is still accepted; day 366 is refused.
    if (end > today.addDays(365))
        throw ApiError::invalidParameter(QStringLiteral("只能设置一年内的可接日期"));
    const qint64 id = declare(userId, start, end);
    return entry(std::to_string(id), 1, "available", beijingDayStart(start),
                 beijingDayStart(end.addDays(1)), QString(), std::nullopt);
}

OrderedJson CompanionCalendar::remove(qint64 userId, const QString &entryId, const Json &body)
{
    const auto version = integerField(body, "expected_version");
    if (!version)
        throw ApiError::invalidParameter(QStringLiteral("缺少 expected_version"));
    // Tested before the id is read as a number, so these entries answer with a conflict and not as
    // unknown.
    if (entryId.startsWith(QLatin1String("booking-")) || entryId.startsWith(QLatin1String("hold-")))
        throw stateConflict(QStringLiteral("已有预约及锁定时段不能从排期中移除"));
    bool numeric = false;
    const qint64 id = entryId.toLongLong(&numeric);
    // Searching the user's own ranges makes another account's range id answer "not found", like
    // one that does not exist.
    const QList<Range> own = ranges(userId);
    const auto it =
        std::find_if(own.begin(), own.end(), [id](const Range &range) { return range.id == id; });
    if (!numeric || it == own.end())
        throw ApiError::notFound(QStringLiteral("排期不存在"));
    // The caller has to name the version it saw, so a range changed since then is not removed on
    // old information.
    if (it->version != *version)
        throw versionConflict(QStringLiteral("排期已变化，请刷新后重试"));
    m_world.db()
        .prepare("DELETE FROM companion_calendar_ranges WHERE id = ?1 AND user_id = ?2")
        .bindAll(id, userId)
        .run();
    OrderedJson json = OrderedJson::object();
    json["id"] = std::to_string(id);
    json["removed"] = true;
    return json;
}

// Someone who declared no range takes any day. Otherwise each Beijing day the order touches has to
// be declared, though not by the same range: 1 to 3 and 4 to 6 March together cover an order
// running from the 3rd into the 4th.
bool CompanionCalendar::takesDays(qint64 userId, qint64 startAt, qint64 endAt)
{
    const QList<Range> own = ranges(userId);
    if (own.isEmpty())
        return true;
    const QDate first = beijingDate(startAt);
    // An order ending at midnight does not touch the next day.
    const QDate last = beijingDate(std::max(startAt, endAt - 1));
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const bool declared = std::any_of(own.begin(), own.end(), [day](const Range &range) {
            return day >= range.start && day <= range.end;
        });
        if (!declared)
            return false;
    }
    return true;
}

void CompanionCalendar::requireDeclaredDays(qint64 userId, qint64 startAt, qint64 endAt)
{
    if (!takesDays(userId, startAt, endAt))
        throw stateConflict(QStringLiteral("该日期不在你设置的可接日期内"));
}

// Stores the range as given, at version 1. The checks on order and dates are in addRange, so a
// direct caller has to pass sensible days.
qint64 CompanionCalendar::declare(qint64 userId, QDate start, QDate end)
{
    const qint64 id = CompanionMarket(m_world.db()).nextId();
    m_world.db()
        .prepare("INSERT INTO companion_calendar_ranges (id, user_id, version, start_date, "
                 "end_date) VALUES (?1, ?2, 1, ?3, ?4)")
        .bindAll(id, userId, start.toString(kDateFormat), end.toString(kDateFormat))
        .run();
    return id;
}

// Inserts without comparing the slot with ranges, orders or other holds.
qint64 CompanionCalendar::hold(qint64 userId, qint64 startAt, qint64 endAt)
{
    const qint64 id = CompanionMarket(m_world.db()).nextId();
    m_world.db()
        .prepare("INSERT INTO companion_calendar_holds (id, user_id, start_at, end_at) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindAll(id, userId, startAt, endAt)
        .run();
    return id;
}

void seedCompanionCalendar(World &world, qint64 now)
{
    const auto provider = world.users.byPhone(kDemoMaplePhone);
    if (!provider)
        return;
    // Has to come before the count below, as the constructor creates the table being counted.
    CompanionCalendar calendar(world, now);
    auto seeded =
        world.db().prepare("SELECT COUNT(*) FROM companion_calendar_holds WHERE user_id = ?1");
    seeded.bindAll(provider->id);
    // One hold of this person, whatever its date, is enough to stop, so a later start in another
    // month adds nothing.
    if (seeded.next() && seeded.integer(0) > 0)
        return;
    const QDate today = CompanionCalendar::beijingDate(now);
    // Going to the 1st before adding a month avoids the shortening of late days: 31 January
    // becomes 1 February, not the end of February.
    const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
    for (QDate day = next; day.month() == next.month(); day = day.addDays(1)) {
        const qint64 start = CompanionCalendar::beijingDayStart(day);
        // Locks 12:00 to 13:00 and 18:00 to 19:00 Beijing time; a month of 30 days gets 60 holds.
        calendar.hold(provider->id, start + 12 * 3600 * 1000LL, start + 13 * 3600 * 1000LL);
        calendar.hold(provider->id, start + 18 * 3600 * 1000LL, start + 19 * 3600 * 1000LL);
    }
}

} // namespace orvat::standin
