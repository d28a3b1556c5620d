/*
 * Stores friend requests in one table and reads them back by id, by pair of accounts or by page.
 * Rows are never deleted here; a request ends by a new status or by time. Expiry is not written to
 * the table: statusAt() works it out on reading, and the queries for pending requests apply the
 * same rule in SQL, so the two must change together.
 */
#include "friend_requests.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// readRequest() reads these by position, so the order here, there and in the struct must stay the
// same.
constexpr const char *kColumns = "id, requester_user_id, receiver_user_id, request_message, "
                                 "status, created_at, expires_at, decided_at";

FriendRequest readRequest(const Statement &row)
{
    return {row.integer(0), row.integer(1), row.integer(2), row.text(3),
            row.text(4),    row.integer(5), row.integer(6), row.optionalInteger(7)};
}
} // namespace

QString FriendRequest::statusAt(qint64 now) const
{
    // The expiry moment itself already counts as expired, which matches "expires_at > now" in the
    // queries. Only pending requests expire; an accepted one stays accepted.
    if (status == QLatin1String("pending") && expiresAt <= now)
        return QStringLiteral("expired");
    return status;
}

FriendRequests::FriendRequests(Database &db)
    : m_db(db)
{}

FriendRequest FriendRequests::add(qint64 requesterUserId, qint64 receiverUserId,
                                  const QString &message, qint64 now, qint64 expiresAt)
{
    m_db.prepare("INSERT INTO friend_requests (requester_user_id, receiver_user_id, "
                 "request_message, status, created_at, expires_at) "
                 "VALUES (?1, ?2, ?3, 'pending', ?4, ?5)")
        .bindAll(requesterUserId, receiverUserId, message, now, expiresAt)
        .run();
    // lastInsertId() refers to the latest insert, so nothing may be inserted between the two
    // statements.
    return *find(m_db.lastInsertId());
}

std::optional<FriendRequest> FriendRequests::find(qint64 id) const
{
    static const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM friend_requests WHERE id = ?1";
    auto row = m_db.prepare(sql.constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return readRequest(row);
}

std::optional<FriendRequest> FriendRequests::pendingFrom(qint64 requesterUserId,
                                                         qint64 receiverUserId, qint64 now) const
{
    static const QByteArray sql = QByteArray("SELECT ") + kColumns +
                                  " FROM friend_requests WHERE requester_user_id = ?1 AND "
                                  "receiver_user_id = ?2 AND status = 'pending' AND "
                                  "expires_at > ?3 ORDER BY id DESC LIMIT 1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(requesterUserId, receiverUserId, now);
    if (!row.next())
        return std::nullopt;
    return readRequest(row);
}

void FriendRequests::setStatus(qint64 id, const QString &status, qint64 now)
{
    // Overwrites whatever status is there and stamps the decision time, even on a settled row.
    // Callers check that the request is still pending first.
    m_db.prepare("UPDATE friend_requests SET status = ?2, decided_at = ?3 WHERE id = ?1")
        .bindAll(id, status, now)
        .run();
}

bool FriendRequests::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM friend_requests LIMIT 1");
    return !row.next();
}

FriendRequests::Page FriendRequests::page(qint64 userId, FriendRequestDirection direction,
                                          qint64 beforeId, int limit) const
{
    static const QByteArray incoming =
        QByteArray("SELECT ") + kColumns +
        " FROM friend_requests WHERE receiver_user_id = ?1 AND (?2 = 0 OR id < ?2) "
        "ORDER BY id DESC LIMIT ?3";
    static const QByteArray outgoing =
        QByteArray("SELECT ") + kColumns +
        " FROM friend_requests WHERE requester_user_id = ?1 AND (?2 = 0 OR id < ?2) "
        "ORDER BY id DESC LIMIT ?3";
    auto rows = m_db.prepare(direction == FriendRequestDirection::incoming ? incoming.constData()
                                                                           : outgoing.constData());
    // One row beyond the limit is fetched to learn whether more follow: a page of 50 asks for 51.
    rows.bindAll(userId, beforeId, limit + 1);
    return readRowPage<Page>(rows, limit, readRequest);
}

int FriendRequests::pendingIncomingCount(qint64 userId, qint64 now) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM friend_requests WHERE receiver_user_id = ?1 "
                            "AND status = 'pending' AND expires_at > ?2");
    row.bindAll(userId, now);
    // COUNT(*) yields a row even when nothing matches, so the result of next() needs no check.
    row.next();
    return static_cast<int>(row.integer(0));
}

} // namespace orvat::standin
