/*
 * Merges two sources into one service history: rows stored for orders a person no longer serves,
 * and the orders that name them as provider now. Segments of the second kind are worked out from
 * the order on each read and have no row of their own, so appeals are tied to a segment by its id
 * text alone. Filing an appeal goes through the same list the reader sees, which settles
 * ownership, status and open appeals in one place. Seeding relies on the same id scheme to attach
 * a settled appeal to an order still being served.
 */
#include "companion_history.h"

#include "companion_market.h"
#include "world/database.h"
#include "world/stored_json.h"
#include "http/character_count.h"
#include "http/api_error.h"
#include "account/user_json.h"
#include "social/social_seed.h"
#include "world/world.h"

#include <algorithm>

namespace orvat::standin {

namespace {

// The appeals' segment_id has no foreign key because a segment worked out from an order has no row
// in companion_segments. The position column gives the filing order and feeds the next appeal
// number. Both service times may be null, for a part that ended before service began.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_segments (
    id TEXT PRIMARY KEY,
    provider_user_id INTEGER NOT NULL,
    booking_id INTEGER NOT NULL,
    segment_status TEXT NOT NULL,
    start_at INTEGER NOT NULL,
    end_at INTEGER NOT NULL,
    income_minor INTEGER NOT NULL,
    service_started_at INTEGER,
    service_ended_at INTEGER
);
CREATE TABLE IF NOT EXISTS companion_segment_appeals (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    segment_id TEXT NOT NULL,
    provider_user_id INTEGER NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL,
    resolution TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql";

// Order 42 gives the segment "as-42". Appeals are found by this text, so changing the prefix would
// cut filed appeals off from their segments.
const QString kDerivedPrefix = QStringLiteral("as-");

// Segments whose service or settlement a person may question.
bool takesAppeals(const QString &segmentStatus)
{
    // These are lower-case names as segmentStatusOf makes them. "held", "awaiting_payment" and
    // "booked" are absent, so an order whose service has not begun takes no appeal.
    static const QStringList statuses{
        QStringLiteral("in_service"), QStringLiteral("awaiting_completion"),
        QStringLiteral("completed"),  QStringLiteral("closed"),
        QStringLiteral("cancelled"),  QStringLiteral("replaced")};
    return statuses.contains(segmentStatus);
}

// Either status blocks a second appeal on the same segment; any other, such as "resolved", leaves
// room for a new one.
bool isOpen(const QString &status)
{
    return status == QLatin1String("open") || status == QLatin1String("review_pending");
}

// CANDIDATE_HELD is shortened to "held"; the rest are only lower-cased, so AWAITING_COMPLETION
// becomes "awaiting_completion" and matches the list in takesAppeals.
QString segmentStatusOf(const QString &bookingStatus)
{
    if (bookingStatus == QLatin1String("CANDIDATE_HELD"))
        return QStringLiteral("held");
    return bookingStatus.toLower();
}

// Anything but an integer becomes JSON null, which covers a missing key too, since the callers
// pass an empty Json in its place.
OrderedJson instant(const Json &millis)
{
    if (!millis.is_number_integer())
        return nullptr;
    return isoUtc(millis.get<qint64>());
}

OrderedJson instant(const std::optional<qint64> &millis)
{
    return millis ? OrderedJson(isoUtc(*millis)) : OrderedJson(nullptr);
}

// Reads by position, so the column order must stay that of the SELECT in appeals.
CompanionSegmentAppeal appealFrom(const Statement &row)
{
    CompanionSegmentAppeal a;
    a.id = row.text(0);
    a.segmentId = row.text(1);
    a.providerUserId = row.integer(2);
    a.status = row.text(3);
    a.reason = row.text(4);
    a.resolution = row.text(5);
    a.createdAt = row.integer(6);
    return a;
}

struct Segment
{
    QString id;
    // Points into the list of orders held by segments, so it is good only while that list lives
    // unchanged.
    const Json *booking = nullptr;
    QString status;
    OrderedJson startAt;
    OrderedJson endAt;
    // The raw milliseconds are kept beside startAt because that one is already formatted text, or
    // null, by the time the list is sorted.
    qint64 sortAt = 0;
    qint64 incomeMinor = 0;
    OrderedJson startedAt;
    OrderedJson endedAt;
};

} // namespace

CompanionHistory::CompanionHistory(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

QList<CompanionSegmentAppeal> CompanionHistory::appeals(const QString &segmentId) const
{
    // Sorted by position rather than created_at, so the appeal filed last comes first even when
    // its recorded time is older.
    auto row = m_db.prepare("SELECT id, segment_id, provider_user_id, status, reason, resolution, "
                            "created_at FROM companion_segment_appeals WHERE segment_id = ?1 "
                            "ORDER BY position DESC");
    row.bindAll(segmentId);
    QList<CompanionSegmentAppeal> all;
    while (row.next())
        all.append(appealFrom(row));
    return all;
}

QList<OrderedJson> CompanionHistory::segments(qint64 providerUserId) const
{
    // Must outlive `found`, whose entries point into it; being const also keeps the list from
    // being copied or moved meanwhile.
    const QList<Json> bookings = CompanionMarket(m_db).bookings();
    QList<Segment> found;
    QList<qint64> stored;
    auto row = m_db.prepare(
        "SELECT id, booking_id, segment_status, start_at, end_at, income_minor, "
        "service_started_at, service_ended_at FROM companion_segments WHERE provider_user_id = ?1");
    row.bindAll(providerUserId);
    while (row.next()) {
        const qint64 bookingId = row.integer(1);
        const auto booking = std::find_if(bookings.begin(), bookings.end(), [&](const Json &b) {
            return integerOf(b, "id") == bookingId;
        });
        // A stored row gives no title, place or order status, so without its order there is
        // nothing to show and it is passed over.
        if (booking == bookings.end())
            continue;
        // Remembered so that the loop below does not add the same order a second time; the stored
        // figures win over the order's own.
        stored.append(bookingId);
        found.append({row.text(0), &*booking, row.text(2), isoUtc(row.integer(3)),
                      isoUtc(row.integer(4)), row.integer(3), row.integer(5),
                      instant(row.optionalInteger(6)), instant(row.optionalInteger(7))});
    }
    for (const Json &booking : bookings) {
        const qint64 id = integerOf(booking, "id");
        const QString status = textOf(booking, "status");
        if (integerOf(booking, "provider_user_id") != providerUserId || stored.contains(id) ||
            status == QLatin1String("MATCHING"))
            continue;
        found.append({kDerivedPrefix + QString::number(id), &booking, segmentStatusOf(status),
                      instant(booking.value("start_at", Json())),
                      instant(booking.value("end_at", Json())), integerOf(booking, "start_at"),
                      integerOf(booking, "provider_income_minor"),
                      instant(booking.value("service_started_at", Json())),
                      instant(booking.value("service_ended_at", Json()))});
    }
    // The sort is stable, so among equal starts stored segments stay ahead of those worked out
    // from orders.
    std::stable_sort(found.begin(), found.end(),
                     [](const Segment &a, const Segment &b) { return a.sortAt > b.sortAt; });

    QList<OrderedJson> out;
    for (const Segment &s : found) {
        const Json &booking = *s.booking;
        OrderedJson json = OrderedJson::object();
        json["id"] = toStdString(s.id);
        json["booking_id"] = integerOf(booking, "id");
        json["product_title"] = toStdString(textOf(booking, "product_title"));
        // The order's status and the segment's can differ: a person replaced on a closed order
        // sees CLOSED here and "replaced" in segment_status.
        json["status"] = toStdString(textOf(booking, "status"));
        json["segment_status"] = toStdString(s.status);
        json["start_at"] = s.startAt;
        json["end_at"] = s.endAt;
        json["provider_income_minor"] = s.incomeMinor;
        json["location_name"] = toStdString(textOf(booking, "location_name"));
        json["service_started_at"] = s.startedAt;
        json["service_ended_at"] = s.endedAt;
        OrderedJson appealList = OrderedJson::array();
        bool open = false;
        for (const CompanionSegmentAppeal &a : appeals(s.id)) {
            open = open || isOpen(a.status);
            appealList.push_back({{"id", toStdString(a.id)},
                                  {"status", toStdString(a.status)},
                                  {"reason", toStdString(a.reason)},
                                  {"resolution", toStdString(a.resolution)},
                                  {"created_at", isoUtc(a.createdAt)}});
        }
        json["appeals"] = appealList;
        json["allowed_actions"] = OrderedJson::array();
        // The appeal method checks this list again before filing, so the rule for who may appeal
        // lives here.
        if (takesAppeals(s.status) && !open)
            json["allowed_actions"].push_back("appeal");
        out.append(json);
    }
    return out;
}

std::optional<OrderedJson> CompanionHistory::segment(qint64 providerUserId, const QString &id) const
{
    // Searches only this person's own segments, so another person's id gives the same empty result
    // as an unknown one.
    for (const OrderedJson &s : segments(providerUserId)) {
        if (QString::fromStdString(s["id"].get<std::string>()) == id)
            return s;
    }
    return std::nullopt;
}

CompanionSegmentAppeal CompanionHistory::appeal(qint64 providerUserId, const QString &segmentId,
                                                const QString &reason, qint64 now)
{
    const std::optional<OrderedJson> segment = this->segment(providerUserId, segmentId);
    if (!segment)
        throw ApiError::notFound(QStringLiteral("服务记录不存在"));
    // Trimming comes before both checks, so blanks alone count as empty and outer blanks do not
    // use up the length limit.
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::invalidParameter(QStringLiteral("请填写申诉说明"));
    if (characterCount(trimmed) > maxReasonLength)
        throw ApiError::invalidParameter(QStringLiteral("申诉说明不能超过1900字"));
    // Checked ahead of allowed_actions: an open appeal also removes the action, and the caller
    // would otherwise get the general refusal 40903 instead of 40901.
    for (const auto &a : (*segment)["appeals"]) {
        if (isOpen(QString::fromStdString(a["status"].get<std::string>())))
            throw ApiError(409, 40901, QStringLiteral("本段已有待处理申诉，请等待处理结果"));
    }
    const auto &actions = (*segment)["allowed_actions"];
    if (std::find(actions.begin(), actions.end(), "appeal") == actions.end())
        throw ApiError(409, 40903, QStringLiteral("本段服务暂不支持申诉"));
    CompanionSegmentAppeal a;
    // The number comes from the highest stored position, so each id must be saved before the next
    // is asked for, or both would be the same.
    a.id = nextAppealId();
    a.segmentId = segmentId;
    a.providerUserId = providerUserId;
    a.status = QStringLiteral("open");
    a.reason = trimmed;
    a.createdAt = now;
    saveAppeal(a);
    return a;
}

bool CompanionHistory::settleAppeal(const QString &appealId, const QString &status,
                                    const QString &resolution)
{
    m_db.prepare("UPDATE companion_segment_appeals SET status = ?2, resolution = ?3 WHERE id = ?1")
        .bindAll(appealId, status, resolution)
        .run();
    // Counts the rows touched by the update just run, so no other statement may come between them.
    // An unknown id changes none and gives false.
    return m_db.changes() > 0;
}

void CompanionHistory::saveSegment(const StoredSegment &s)
{
    // Saving an id again replaces the whole row, and service times left empty overwrite earlier
    // ones with null.
    m_db.prepare("INSERT OR REPLACE INTO companion_segments (id, provider_user_id, booking_id, "
                 "segment_status, start_at, end_at, income_minor, service_started_at, "
                 "service_ended_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll(s.id, s.providerUserId, s.bookingId, s.segmentStatus, s.startAt, s.endAt,
                 s.incomeMinor, s.serviceStartedAt, s.serviceEndedAt)
        .run();
}

QString CompanionHistory::nextAppealId() const
{
    // An empty table gives "ha-1"; a highest position of 7 gives "ha-8".
    auto row = m_db.prepare("SELECT COALESCE(MAX(position), 0) + 1 FROM companion_segment_appeals");
    return QStringLiteral("ha-") + QString::number(row.next() ? row.integer(0) : 1);
}

void CompanionHistory::saveAppeal(const CompanionSegmentAppeal &a)
{
    // A plain insert: a repeated id breaks the UNIQUE rule instead of overwriting the earlier
    // appeal.
    m_db.prepare("INSERT INTO companion_segment_appeals (id, segment_id, provider_user_id, "
                 "status, reason, resolution, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(a.id, a.segmentId, a.providerUserId, a.status, a.reason, a.resolution, a.createdAt)
        .run();
}

void seedCompanionHistory(World &world, qint64 now)
{
    const auto provider = world.users.byPhone(kDemoMaplePhone);
    if (!provider)
        return;
    // Building the history first creates the tables, which the count below needs.
    CompanionHistory history(world.db());
    auto seeded = world.db().prepare("SELECT COUNT(*) FROM companion_segments");
    if (seeded.next() && seeded.integer(0) > 0)
        return;
    const QList<Json> bookings = CompanionMarket(world.db()).bookings();
    // Gives the provider's first order in that status, as a pointer into `bookings`, or null when
    // there is none.
    const auto served = [&](const char *status) -> const Json * {
        for (const Json &b : bookings) {
            if (integerOf(b, "provider_user_id") == provider->id && textOf(b, "status") == status)
                return &b;
        }
        return nullptr;
    };
    // He was replaced on the closed order before its service began.
    if (const Json *closed = served("CLOSED")) {
        // The agreed part is three hours, 10,800,000 ms. The "as-r-" id keeps this row apart from
        // the "as-" id the order would give its present provider.
        const qint64 start = integerOf(*closed, "start_at");
        history.saveSegment({QStringLiteral("as-r-") + QString::number(integerOf(*closed, "id")),
                             provider->id, integerOf(*closed, "id"), QStringLiteral("replaced"),
                             start, start + 3 * 3600 * 1000, 20400, std::nullopt, std::nullopt});
    }
    if (const Json *completed = served("COMPLETED")) {
        // Has to equal the id segments works out for this order, or the appeal would show nowhere.
        const QString segmentId =
            QStringLiteral("as-") + QString::number(integerOf(*completed, "id"));
        // Already resolved and dated eight days back, so it shows in the history without blocking
        // a new appeal.
        history.saveAppeal(
            {history.nextAppealId(), segmentId, provider->id, QStringLiteral("resolved"),
             QStringLiteral("用户临时延长了一小时，报酬未包含加时部分。"),
             QStringLiteral("已核实加时一小时，补发报酬 ¥68.00。"), now - 8 * 24 * 3600 * 1000LL});
    }
}

} // namespace orvat::standin
