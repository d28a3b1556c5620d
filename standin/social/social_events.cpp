/*
 * Keeps the social events in one table, where each account has its own numbering, and reads them
 * back by cursor or by number. The next number comes from the stored rows and not from a counter
 * in memory, so it carries on after a restart.
 */
#include "social_events.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// Columns are taken by position: a SELECT read through here must list sequence, event_type,
// destination, group_id and notify in this order.
SocialEvent readEvent(const Statement &row)
{
    return {row.integer(0), row.text(1), row.text(2), row.optionalInteger(3), row.flag(4)};
}
} // namespace

SocialEvents::SocialEvents(Database &db)
    : m_db(db)
{}

SocialEvent SocialEvents::add(qint64 userId, const QString &eventType, const QString &destination,
                              std::optional<qint64> groupId, bool notify, qint64 now)
{
    // Reading the highest number and inserting the next one belong together: with 4 as the
    // highest, the new event must get 5 before another writer can claim it.
    Database::Transaction transaction(m_db);
    const qint64 sequence = latest(userId) + 1;
    auto insert = m_db.prepare("INSERT INTO social_events (user_id, sequence, event_type, "
                               "destination, group_id, notify, created_at) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bindAll(userId, sequence, eventType, destination);
    if (groupId)
        insert.bind(5, *groupId);
    else
        insert.bindNull(5);
    insert.bind(6, notify).bind(7, now).run();
    transaction.commit();
    return {sequence, eventType, destination, groupId, notify};
}

SocialEvents::Page SocialEvents::after(qint64 userId, qint64 after, int limit) const
{
    auto rows = m_db.prepare("SELECT sequence, event_type, destination, group_id, notify "
                             "FROM social_events WHERE user_id = ?1 AND sequence > ?2 "
                             "ORDER BY sequence LIMIT ?3");
    // Asks for one row beyond the page, 51 for a limit of 50, to learn whether more events follow.
    rows.bindAll(userId, after, limit + 1);
    return readRowPage<Page>(rows, limit, readEvent);
}

qint64 SocialEvents::latest(qint64 userId) const
{
    auto row = m_db.prepare("SELECT COALESCE(MAX(sequence), 0) FROM social_events "
                            "WHERE user_id = ?1");
    row.bind(1, userId);
    // An aggregate without GROUP BY yields one row even when nothing matches, so the result needs
    // no check; COALESCE turns its NULL into 0.
    row.next();
    return row.integer(0);
}

std::optional<SocialEvent> SocialEvents::find(qint64 userId, qint64 sequence) const
{
    auto row = m_db.prepare("SELECT sequence, event_type, destination, group_id, notify "
                            "FROM social_events WHERE user_id = ?1 AND sequence = ?2");
    row.bindAll(userId, sequence);
    if (!row.next())
        return std::nullopt;
    return readEvent(row);
}

} // namespace orvat::standin
