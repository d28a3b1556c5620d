/*
 * Keeps each friendship as two rows, one per side, written and deleted together. That is why
 * areFriends() and after() can look from one side only, and why code that touches a single row
 * would leave the two accounts disagreeing.
 */
#include "friendships.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

Friendships::Friendships(Database &db)
    : m_db(db)
{}

void Friendships::befriend(qint64 userId, qint64 otherUserId, qint64 now)
{
    // For accounts 3 and 8 this writes (3, 8) and (8, 3). A row that already exists is ignored,
    // not replaced.
    for (const auto &[self, other] : {std::pair{userId, otherUserId}, {otherUserId, userId}})
        m_db.prepare("INSERT OR IGNORE INTO friendships (user_id, friend_user_id, accepted_at) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(self, other, now)
            .run();
}

bool Friendships::unfriend(qint64 userId, qint64 otherUserId)
{
    m_db.prepare("DELETE FROM friendships WHERE (user_id = ?1 AND friend_user_id = ?2) OR "
                 "(user_id = ?2 AND friend_user_id = ?1)")
        .bindAll(userId, otherUserId)
        .run();
    // Counts the rows of the latest statement, so it must directly follow the delete.
    return m_db.changes() > 0;
}

bool Friendships::areFriends(qint64 userId, qint64 otherUserId) const
{
    auto row = m_db.prepare("SELECT 1 FROM friendships WHERE user_id = ?1 AND "
                            "friend_user_id = ?2");
    row.bindAll(userId, otherUserId);
    return row.next();
}

bool Friendships::isEmpty() const
{
    auto rows = m_db.prepare("SELECT 1 FROM friendships LIMIT 1");
    return !rows.next();
}

Friendships::Page Friendships::after(qint64 userId, qint64 afterUserId, int limit,
                                     const QString &keyword) const
{
    // instr() rather than LIKE: a keyword's own "%" and "_" match only themselves.
    auto rows = m_db.prepare(
        "SELECT f.friend_user_id, f.accepted_at FROM friendships f "
        "JOIN users u ON u.id = f.friend_user_id "
        "LEFT JOIN social_profiles p ON p.user_id = f.friend_user_id "
        "WHERE f.user_id = ?1 AND f.friend_user_id > ?2 AND (?4 = '' "
        "OR instr(lower(COALESCE(u.nickname, '')), ?4) > 0 "
        "OR instr(lower(COALESCE(p.nickname_sort_key, '')), ?4) > 0 "
        "OR u.sorv_handle = ?4 OR lower(COALESCE(p.public_user_code, 'SV' || u.id)) = ?4 "
        "OR u.phone = ?4) ORDER BY f.friend_user_id LIMIT ?3");
    // The keyword is lowered to meet the lower() calls in the query. An account without a stored
    // public code is matched by its default, so "sv42" finds account 42. The extra row shows
    // whether another page follows.
    rows.bindAll(userId, afterUserId, limit + 1, keyword.toLower());
    return readRowPage<Page>(rows, limit, [](const Statement &row) {
        return Friend{row.integer(0), row.integer(1)};
    });
}

} // namespace orvat::standin
