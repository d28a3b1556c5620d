/*
 * Stores member removals and reads back three kinds of notice: join applications, removals and
 * management changes. Each list method builds a FROM and WHERE text that limits the rows to what
 * the account may see, then hands it to pageOf, which adds the cursor, cuts the page and counts
 * the total. The SQL pieces share numbered parameters: ?1 is the account throughout, and in page
 * queries ?2 is the cursor and ?3 the row limit. Management is looked up anew in each query, so an
 * account that loses its role, or whose group stops being active, no longer sees that group's
 * notices as a manager.
 */
#include "group_notices.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// The groups the account manages now.
constexpr const char *kManagedGroups =
    "SELECT m.group_id FROM chat_group_members m JOIN chat_groups g ON g.id = m.group_id "
    "WHERE m.user_id = ?1 AND m.status = 'active' AND m.role IN ('owner', 'admin') "
    "AND g.status = 'active'";

// The listed table must be aliased as `table`, and ?1 must be bound to the manager's id.
QByteArray managedWhere(const char *table)
{
    return QByteArray(" WHERE ") + table + ".group_id IN (" + kManagedGroups + ")";
}

// Newest id first: ?2 the id to start below (0: the newest), ?3 the page size plus one.
constexpr const char *kById = " AND (?2 = 0 OR x.id < ?2) ORDER BY x.id DESC LIMIT ?3";
// Latest decision first: ?2 and ?4 the decision time and id to start below.
constexpr const char *kByDecision =
    " AND (?2 = 0 OR x.decided_at < ?2 OR (x.decided_at = ?2 AND x.id < ?4)) "
    "ORDER BY x.decided_at DESC, x.id DESC LIMIT ?3";

// `from` must already hold a WHERE clause, because both the order texts and the count query go on
// with AND. `columns` must match the positions that `read` takes its values from. `beforeId` fills
// ?2, which is an id under kById but a decision time under kByDecision; there `beforeTieId`
// separates rows decided at the same moment. After a row decided at 500 with id 7, the next page
// starts with rows at 500 whose id is below 7, then earlier times.
template <typename T, typename Read>
GroupNotices::Page<T> pageOf(Database &db, const QByteArray &from, qint64 userId, qint64 beforeId,
                             int limit, const char *columns, Read read, const char *order = kById,
                             qint64 beforeTieId = 0)
{
    GroupNotices::Page<T> page;
    const QByteArray list = QByteArray("SELECT ") + columns + from + order;
    auto rows = db.prepare(list.constData());
    // One row more than the page is asked for, to learn whether another page follows: for a limit
    // of 20, a 21st row sets hasMore and is dropped again.
    rows.bindAll(userId, beforeId, limit + 1);
    // This compares pointers, not text, so a caller must pass the constant kByDecision itself.
    // Only that order contains ?4.
    if (order == kByDecision)
        rows.bind(4, beforeTieId);
    while (rows.next())
        page.items.append(read(rows));
    if (page.items.size() > limit) {
        page.items.removeLast();
        page.hasMore = true;
    }
    // The total leaves the cursor out, so it stays the same from page to page while the data does.
    // The added term is true for the 0 bound below and only gives the query a second parameter to
    // match the two bound values.
    const QByteArray count = QByteArray("SELECT COUNT(*)") + from + " AND ?2 = ?2";
    auto counted = db.prepare(count.constData());
    counted.bindAll(userId, qint64(0));
    if (counted.next())
        page.totalCount = counted.integer(0);
    return page;
}

} // namespace

GroupNotices::GroupNotices(Database &db)
    : m_db(db)
{}

void GroupNotices::addRemoval(qint64 groupId, qint64 userId, const QString &leaveSource,
                              qint64 leftAt)
{
    m_db.prepare("INSERT INTO chat_group_member_removals (group_id, user_id, leave_source, "
                 "left_at) VALUES (?1, ?2, ?3, ?4)")
        .bindAll(groupId, userId, leaveSource, leftAt)
        .run();
}

GroupNotices::Page<ManagedApplication> GroupNotices::applications(qint64 managerId, bool pending,
                                                                  ApplicationCursor before,
                                                                  int limit) const
{
    const QByteArray from = QByteArray(" FROM chat_group_join_applications x") + managedWhere("x") +
                            (pending ? " AND x.status = 'pending'" : " AND x.status <> 'pending'");
    // Undecided applications are paged by id alone, decided ones by decision time and then id. The
    // id is passed as the tie value in both cases, but pageOf binds it only for the decided order.
    return pageOf<ManagedApplication>(
        m_db, from, managerId, pending ? before.id : before.decidedAt, limit,
        "x.id, x.group_id, x.user_id, x.application_message, x.status, x.request_source, "
        "x.invited_by_user_id, x.created_at, x.decided_at",
        [](const Statement &row) {
            // The values fill the struct by position, so the column list, these indexes and the
            // field order of ManagedApplication must change together.
            return ManagedApplication{
                row.integer(0),        row.integer(1), row.integer(2),         row.text(3),
                row.text(4),           row.text(5),    row.optionalInteger(6), row.integer(7),
                row.optionalInteger(8)};
        },
        pending ? kById : kByDecision, before.id);
}

GroupNotices::Page<MemberRemoval> GroupNotices::removals(qint64 managerId, qint64 beforeId,
                                                         int limit) const
{
    const QByteArray from = QByteArray(" FROM chat_group_member_removals x") + managedWhere("x");
    return pageOf<MemberRemoval>(
        m_db, from, managerId, beforeId, limit,
        "x.id, x.group_id, x.user_id, x.leave_source, x.left_at", [](const Statement &row) {
            return MemberRemoval{row.integer(0), row.integer(1), row.integer(2), row.text(3),
                                 row.integer(4)};
        });
}

GroupNotices::Page<ManagementNotice> GroupNotices::managementNotices(qint64 userId, qint64 beforeId,
                                                                     int limit) const
{
    // Visibility stays one term, so the cursor's AND applies to all of it.
    const QByteArray visible =
        QByteArray(" FROM chat_group_management_changes x LEFT JOIN "
                   "group_management_notice_reads r ON r.change_id = x.id AND r.user_id = ?1 "
                   "WHERE (x.group_id IN (") +
        kManagedGroups + ") OR x.target_user_id = ?1)";
    // The LEFT JOIN takes only this account's read marks and keeps changes without one, whose
    // readAt then comes out empty. One manager's reading therefore doesn't mark the notice read
    // for another.
    return pageOf<ManagementNotice>(
        m_db, visible, userId, beforeId, limit,
        "x.id, x.group_id, x.requested_by, x.target_user_id, x.action, x.updated_at, r.read_at",
        [](const Statement &row) {
            return ManagementNotice{row.integer(0),        row.integer(1), row.integer(2),
                                    row.integer(3),        row.text(4),    row.integer(5),
                                    row.optionalInteger(6)};
        });
}

// Repeats the visibility condition of managementNotices, and the two must stay alike, or an
// account could be shown a notice that it can't mark. Ids that don't exist or aren't visible
// select no row and are passed over without an error.
int GroupNotices::markManagementNoticesRead(qint64 userId, const QList<qint64> &ids, qint64 now)
{
    int marked = 0;
    for (const qint64 id : ids) {
        const QByteArray sql =
            QByteArray("INSERT OR IGNORE INTO group_management_notice_reads (user_id, change_id, "
                       "read_at) SELECT ?1, x.id, ?3 FROM chat_group_management_changes x "
                       "WHERE x.id = ?2 AND (x.group_id IN (") +
            kManagedGroups + ") OR x.target_user_id = ?1)";
        m_db.prepare(sql.constData()).bindAll(userId, id, now).run();
        // Must be read straight after the insert it counts. An insert that selects nothing, or is
        // ignored because the mark exists, adds 0, so the first read time stays.
        marked += m_db.changes();
    }
    return marked;
}

} // namespace orvat::standin
