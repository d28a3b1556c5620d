#include "conversation_preferences.h"

#include "world/database.h"

namespace orvat::standin {

ConversationPreferences::ConversationPreferences(Database &db)
    : m_db(db)
{}

void ConversationPreferences::save(qint64 userId, const ConversationPreference &p)
{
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
    rows.bindAll(userId, conversationType, afterTargetId, limit + 1);
    Page page;
    while (rows.next()) {
        if (page.items.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.items.append({rows.text(0), rows.integer(1), rows.optionalText(2), rows.flag(3),
                           rows.flag(4), rows.optionalText(5), rows.integer(6)});
    }
    return page;
}

} // namespace orvat::standin
