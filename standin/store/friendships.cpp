/*
 * Stores a friendship as two mirrored rows, so an account's friends are found by user_id alone.
 * Listing resumes after a friend's id instead of at an offset, so rows added or removed earlier in
 * the order do not shift the next page.
 */
#include "friendships.h"

#include "database.h"

namespace orvat::standin {

Friendships::Friendships(Database &db)
    : m_db(db)
{}

void Friendships::befriend(qint64 userId, qint64 otherUserId, qint64 now)
{
    // These are two separate inserts; they succeed or fail together only inside a transaction of
    // the caller.
    for (const auto &[self, other] : {std::pair{userId, otherUserId}, {otherUserId, userId}})
        m_db.prepare("INSERT OR IGNORE INTO friendships (user_id, friend_user_id, accepted_at) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(self, other, now)
            .run();
}

bool Friendships::isEmpty() const
{
    auto rows = m_db.prepare("SELECT 1 FROM friendships LIMIT 1");
    return !rows.next();
}

Friendships::Page Friendships::after(qint64 userId, qint64 afterUserId, int limit) const
{
    auto rows = m_db.prepare("SELECT friend_user_id, accepted_at FROM friendships "
                             "WHERE user_id = ?1 AND friend_user_id > ?2 "
                             "ORDER BY friend_user_id LIMIT ?3");
    rows.bindAll(userId, afterUserId, limit + 1);
    Page page;
    while (rows.next()) {
        // With friends 3, 5 and 8 and a limit of 2, reading 8 sets hasMore and leaves it for the
        // call that passes 5.
        if (page.items.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.items.append({rows.integer(0), rows.integer(1)});
    }
    return page;
}

} // namespace orvat::standin
