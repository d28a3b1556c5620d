/*
 * Saves and reads conversation preferences in the database, one row per account, conversation type
 * and target. Saving replaces the row with the same key. Reading goes either to one row or through
 * a page in target id order, where the last target id of one page is the starting point of the
 * next. Nothing is cached here, so each read sees what the table holds.
 */
#include "conversation_preferences.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

ConversationPreferences::ConversationPreferences(Database &db)
    : m_db(db)
{}

void ConversationPreferences::save(qint64 userId, const ConversationPreference &p)
{
    // The upsert overwrites every column outside the key, so the caller passes the whole
    // preference and not just the changed field. The version is stored as given, without comparing
    // it to the stored one.
    m_db.prepare("INSERT INTO conversation_preferences (user_id, conversation_type, target_id, "
                 "provider_id, mute_notifications, pinned, remark, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                 "ON CONFLICT (user_id, conversation_type, target_id) DO UPDATE SET "
                 "provider_id = excluded.provider_id, "
                 "mute_notifications = excluded.mute_notifications, pinned = excluded.pinned, "
                 "remark = excluded.remark, version = excluded.version")
        .bindAll(userId, p.conversationType, p.targetId, p.providerId, p.muteNotifications,
                 p.pinned, p.remark, p.version)
        .run();
}

std::optional<ConversationPreference>
ConversationPreferences::find(qint64 userId, const QString &conversationType, qint64 targetId) const
{
    auto rows = m_db.prepare(
        "SELECT conversation_type, target_id, provider_id, mute_notifications, pinned, remark, "
        "version FROM conversation_preferences WHERE user_id = ?1 AND conversation_type = ?2 "
        "AND target_id = ?3");
    rows.bindAll(userId, conversationType, targetId);
    if (!rows.next())
        return std::nullopt;
    // The fields are filled by position, so the order of the SELECT list, the struct's members and
    // these indices have to change together.
    return ConversationPreference{rows.text(0),   rows.integer(1), rows.optionalText(2),
                                  rows.flag(3),   rows.flag(4),    rows.optionalText(5),
                                  rows.integer(6)};
}

ConversationPreferences::Page ConversationPreferences::after(qint64 userId,
                                                             const QString &conversationType,
                                                             qint64 afterTargetId, int limit) const
{
    auto rows = m_db.prepare(
        "SELECT conversation_type, target_id, provider_id, mute_notifications, pinned, remark, "
        "version FROM conversation_preferences WHERE user_id = ?1 AND conversation_type = ?2 "
        "AND target_id > ?3 ORDER BY target_id LIMIT ?4");
    // One row beyond the page is requested to tell whether more follow: a limit of 100 fetches up
    // to 101.
    rows.bindAll(userId, conversationType, afterTargetId, limit + 1);
    return readRowPage<Page>(rows, limit, [](const Statement &row) {
        return ConversationPreference{row.text(0),   row.integer(1), row.optionalText(2),
                                      row.flag(3),   row.flag(4),    row.optionalText(5),
                                      row.integer(6)};
    });
}

} // namespace orvat::standin
