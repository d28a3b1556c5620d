/*
 * Keeps requests to join groups in chat_group_join_applications. An application starts as pending
 * through add and is decided through setStatus; pendingOf, page and pendingForManager are the
 * views for the applicant, for one group and for a manager across groups. Deciding an application
 * changes only its own row: the membership and any invitation tied to it are updated by separate
 * calls, the latter by GroupInvitations::settleApplication.
 */
#include "chat_group_join_applications.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// The order is the one readApplication reads by position, and it matches the fields of
// JoinApplication.
constexpr const char *kColumns = "id, group_id, user_id, application_message, status, "
                                 "request_source, invited_by_user_id, created_at";

JoinApplication readApplication(const Statement &row)
{
    return {row.integer(0), row.integer(1), row.integer(2),         row.text(3),
            row.text(4),    row.text(5),    row.optionalInteger(6), row.integer(7)};
}

QByteArray select(const char *rest)
{
    return QByteArray("SELECT ") + kColumns + " FROM chat_group_join_applications " + rest;
}
} // namespace

JoinApplications::JoinApplications(Database &db)
    : m_db(db)
{}

JoinApplication JoinApplications::add(qint64 groupId, qint64 userId, const QString &message,
                                      const QString &requestSource,
                                      std::optional<qint64> invitedByUserId, qint64 now)
{
    // The status is fixed in the SQL, so an application cannot be stored as already decided.
    m_db.prepare("INSERT INTO chat_group_join_applications (group_id, user_id, "
                 "application_message, status, request_source, invited_by_user_id, created_at) "
                 "VALUES (?1, ?2, ?3, 'pending', ?4, ?5, ?6)")
        .bindAll(groupId, userId, message, requestSource, invitedByUserId, now)
        .run();
    return *find(m_db.lastInsertId());
}

std::optional<JoinApplication> JoinApplications::find(qint64 id) const
{
    static const QByteArray sql = select("WHERE id = ?1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return readApplication(row);
}

std::optional<JoinApplication> JoinApplications::pendingOf(qint64 groupId, qint64 userId) const
{
    // If a user has several pending applications to the group, the newest one counts.
    static const QByteArray sql =
        select("WHERE group_id = ?1 AND user_id = ?2 AND status = 'pending' "
               "ORDER BY id DESC LIMIT 1");
    auto row = m_db.prepare(sql.constData());
    row.bindAll(groupId, userId);
    if (!row.next())
        return std::nullopt;
    return readApplication(row);
}

void JoinApplications::setStatus(qint64 id, const QString &status, qint64 now)
{
    // The earlier status is not part of the condition, so a decided application would be
    // overwritten; callers check isPending first if that matters.
    m_db.prepare("UPDATE chat_group_join_applications SET status = ?2, decided_at = ?3 "
                 "WHERE id = ?1")
        .bindAll(id, status, now)
        .run();
}

JoinApplications::Page JoinApplications::page(qint64 groupId, const QString &status, qint64 afterId,
                                              int limit) const
{
    // Ids rise from page to page here, so afterId is the last id already seen and 0 starts from
    // the beginning. This is the reverse of the invitation list, which runs newest first.
    static const QByteArray sql =
        select("WHERE group_id = ?1 AND status = ?2 AND id > ?3 ORDER BY id LIMIT ?4");
    auto rows = m_db.prepare(sql.constData());
    // The extra row shows whether more follow: a limit of 10 fetches up to 11.
    rows.bindAll(groupId, status, afterId, limit + 1);
    return readRowPage<Page>(rows, limit, readApplication);
}

int JoinApplications::pendingForManager(qint64 userId) const
{
    // The member table has one row per group and user, so the join counts each application once.
    // Requiring an active owner or admin row means a manager who has left the group no longer sees
    // its applications in the count.
    auto row = m_db.prepare(
        "SELECT COUNT(*) FROM chat_group_join_applications a "
        "JOIN chat_groups g ON g.id = a.group_id AND g.status = 'active' "
        "JOIN chat_group_members m ON m.group_id = a.group_id AND m.user_id = ?1 "
        "AND m.status = 'active' AND m.role IN ('owner', 'admin') WHERE a.status = 'pending'");
    row.bind(1, userId);
    row.next();
    return static_cast<int>(row.integer(0));
}

} // namespace orvat::standin
