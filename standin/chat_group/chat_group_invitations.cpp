/*
 * Keeps group invitations in chat_group_invitations and reads them back as GroupInvitation values.
 * A row is inserted by add, then moved on by its own id through setStatus, or through the join
 * application it became by settleApplication. The queries tell the two kinds apart by
 * application_id: NULL waits for the invitee, a value waits for the group's managers. The class
 * holds only the database reference, so every call works on the stored rows.
 */
#include "chat_group_invitations.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// readInvitation reads these columns by position, so a column added or moved here must be moved
// there and in GroupInvitation too.
constexpr const char *kColumns = "id, group_id, inviter_user_id, invitee_user_id, "
                                 "application_id, status, created_at";

GroupInvitation readInvitation(const Statement &row)
{
    return {row.integer(0),         row.integer(1), row.integer(2), row.integer(3),
            row.optionalInteger(4), row.text(5),    row.integer(6)};
}

QByteArray select(const char *rest)
{
    return QByteArray("SELECT ") + kColumns + " FROM chat_group_invitations " + rest;
}
} // namespace

GroupInvitations::GroupInvitations(Database &db)
    : m_db(db)
{}

GroupInvitation GroupInvitations::add(qint64 groupId, qint64 inviterUserId, qint64 inviteeUserId,
                                      std::optional<qint64> applicationId, const QString &status,
                                      qint64 now)
{
    m_db.prepare("INSERT INTO chat_group_invitations (group_id, inviter_user_id, "
                 "invitee_user_id, application_id, status, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(groupId, inviterUserId, inviteeUserId, applicationId, status, now)
        .run();
    // Reads the row back so the caller gets the id the database gave it. The dereference relies on
    // the insert just above having stored that row.
    return *find(m_db.lastInsertId());
}

std::optional<GroupInvitation> GroupInvitations::find(qint64 id) const
{
    static const QByteArray sql = select("WHERE id = ?1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return readInvitation(row);
}

void GroupInvitations::setStatus(qint64 id, const QString &status, qint64 now)
{
    m_db.prepare("UPDATE chat_group_invitations SET status = ?2, decided_at = ?3 WHERE id = ?1")
        .bindAll(id, status, now)
        .run();
}

void GroupInvitations::settleApplication(qint64 applicationId, const QString &status, qint64 now)
{
    // Only a pending row is changed, so an invitation already rejected or canceled keeps its
    // outcome when the application is decided later. An application that came from no invitation
    // matches nothing, and the call does nothing.
    m_db.prepare("UPDATE chat_group_invitations SET status = ?2, decided_at = ?3 "
                 "WHERE application_id = ?1 AND status = 'pending'")
        .bindAll(applicationId, status, now)
        .run();
}

GroupInvitations::Page GroupInvitations::page(qint64 userId, InvitationDirection direction,
                                              const std::optional<QString> &status, qint64 beforeId,
                                              int limit) const
{
    // A NULL status and a beforeId of 0 each switch their own condition off. Otherwise beforeId is
    // the last id already shown: 50 continues with 49 and below.
    static const QByteArray incoming =
        select("WHERE invitee_user_id = ?1 AND (?2 IS NULL OR status = ?2) AND "
               "(?3 = 0 OR id < ?3) ORDER BY id DESC LIMIT ?4");
    static const QByteArray outgoing =
        select("WHERE inviter_user_id = ?1 AND (?2 IS NULL OR status = ?2) AND "
               "(?3 = 0 OR id < ?3) ORDER BY id DESC LIMIT ?4");
    auto rows = m_db.prepare(direction == InvitationDirection::incoming ? incoming.constData()
                                                                        : outgoing.constData());
    // Asks for one row more than the page holds, so that a further page can be noticed without a
    // second count: a limit of 20 fetches up to 21 rows.
    rows.bindAll(userId, status, beforeId, limit + 1);
    return readRowPage<Page>(rows, limit, readInvitation);
}

int GroupInvitations::pendingForInvitee(qint64 userId) const
{
    // The join drops invitations into groups that are not active, and the NULL test drops those
    // the managers have to decide, which joinApplications counts for them instead.
    auto row = m_db.prepare("SELECT COUNT(*) FROM chat_group_invitations i "
                            "JOIN chat_groups g ON g.id = i.group_id AND g.status = 'active' "
                            "WHERE i.invitee_user_id = ?1 AND i.status = 'pending' AND "
                            "i.application_id IS NULL");
    row.bind(1, userId);
    // COUNT(*) without GROUP BY yields one row even when nothing matches, so the result of next()
    // needs no check.
    row.next();
    return static_cast<int>(row.integer(0));
}

std::optional<GroupInvitation> GroupInvitations::pendingAnswer(qint64 groupId, qint64 inviterUserId,
                                                               qint64 inviteeUserId) const
{
    // Nothing here assumes a single pending invitation per inviter and invitee; if there are
    // several, the one with the highest id is returned.
    static const QByteArray sql =
        select("WHERE group_id = ?1 AND inviter_user_id = ?2 AND invitee_user_id = ?3 AND "
               "status = 'pending' AND application_id IS NULL ORDER BY id DESC LIMIT 1");
    auto row = m_db.prepare(sql.constData());
    row.bindAll(groupId, inviterUserId, inviteeUserId);
    if (!row.next())
        return std::nullopt;
    return readInvitation(row);
}

} // namespace orvat::standin
