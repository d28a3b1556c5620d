/*
 * Keeps two tables of settings, one row per account and key for the in-app switches and one row
 * per account for the push settings. A read that finds no row returns a default-constructed
 * record, so rows appear only once something is saved. A save looks up the stored version, writes
 * the whole row with that version plus one and returns the record as written. Comparing the
 * version a client holds with the stored one is left to the caller.
 */
#include "notification_preferences.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// An empty value stays empty, so "no time set" remains distinct from minute 0, which is midnight.
std::optional<int> minuteOf(const std::optional<qint64> &value)
{
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

// The reverse of minuteOf, used when binding the quiet hours for a write.
std::optional<qint64> columnOf(const std::optional<int> &value)
{
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

} // namespace

NotificationPreferences::NotificationPreferences(Database &db)
    : m_db(db)
{
    // IF NOT EXISTS leaves a table that is already there untouched, so a column added here does
    // not reach an existing database. The upsert in save needs the primary key on user_id and key
    // for its conflict target.
    m_db.exec("CREATE TABLE IF NOT EXISTS notification_preferences ("
              " user_id INTEGER NOT NULL,"
              " key TEXT NOT NULL,"
              " enabled INTEGER NOT NULL,"
              " version INTEGER NOT NULL,"
              " available INTEGER NOT NULL,"
              " enabled_since INTEGER,"
              " PRIMARY KEY (user_id, key))");
    // Only the two quiet minutes are declared without NOT NULL, because the modes other than
    // "scheduled" have no window.
    m_db.exec("CREATE TABLE IF NOT EXISTS push_preferences ("
              " user_id INTEGER PRIMARY KEY,"
              " quiet_mode TEXT NOT NULL,"
              " quiet_start_minute INTEGER,"
              " quiet_end_minute INTEGER,"
              " timezone TEXT NOT NULL,"
              " version INTEGER NOT NULL,"
              " group_messages INTEGER NOT NULL,"
              " friend_requests INTEGER NOT NULL,"
              " group_affairs INTEGER NOT NULL,"
              " announcement_activity INTEGER NOT NULL,"
              " account_security INTEGER NOT NULL)");
}

const QStringList &NotificationPreferences::keys()
{
    // Built once on first use. all() follows this order, so moving an entry also moves it in the
    // list a client receives.
    static const QStringList all{
        QStringLiteral("interaction_comment"), QStringLiteral("interaction_new_follower"),
        QStringLiteral("community_update"),    QStringLiteral("moderation_result"),
        QStringLiteral("activity_reminder"),   QStringLiteral("interaction_like"),
    };
    return all;
}

bool NotificationPreferences::isKey(const QString &key)
{
    return keys().contains(key);
}

// Runs one query per key and yields a record for each of them, stored or not.
QList<NotificationPreferenceRecord> NotificationPreferences::all(qint64 userId, qint64 now) const
{
    QList<NotificationPreferenceRecord> out;
    for (const QString &key : keys())
        out.append(preference(userId, key, now));
    return out;
}

NotificationPreferenceRecord NotificationPreferences::preference(qint64 userId, const QString &key,
                                                                 qint64) const
{
    auto row = m_db.prepare("SELECT enabled, version, available, enabled_since"
                            " FROM notification_preferences WHERE user_id = ?1 AND key = ?2");
    row.bindAll(userId, key);
    NotificationPreferenceRecord record;
    record.key = key;
    // No row means this switch was never saved. The defaults then stand: enabled and version 1,
    // but with enabledSince empty, a case that save has to handle.
    if (!row.next())
        return record;
    record.enabled = row.flag(0);
    record.version = row.integer(1);
    record.available = row.flag(2);
    record.enabledSince = row.optionalInteger(3);
    return record;
}

// Whatever version and enabledSince the caller put in `record` are replaced here; both are derived
// from the stored row.
NotificationPreferenceRecord NotificationPreferences::save(qint64 userId,
                                                           NotificationPreferenceRecord record,
                                                           qint64 now)
{
    const NotificationPreferenceRecord current = preference(userId, record.key, now);
    record.version = current.version + 1;
    // Off clears the time. On keeps the earlier time if the switch was already on with one, and
    // otherwise takes `now`, which covers both a switch that was off and one that was on only by
    // default. For example, off at version 3 and saved as on at 5000 gives version 4 and 5000;
    // saved as on again at 9000 it gives version 5 and still 5000.
    if (!record.enabled)
        record.enabledSince.reset();
    else if (!current.enabled || !current.enabledSince)
        record.enabledSince = now;
    else
        record.enabledSince = current.enabledSince;
    // Handles the first and every later save in one statement. The update reuses the numbered
    // parameters, so each value is bound once.
    auto write = m_db.prepare(
        "INSERT INTO notification_preferences"
        " (user_id, key, enabled, version, available, enabled_since)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
        " ON CONFLICT (user_id, key) DO UPDATE SET enabled = ?3, version = ?4, available = ?5,"
        " enabled_since = ?6");
    write.bindAll(userId, record.key, record.enabled, record.version, record.available,
                  record.enabledSince);
    write.run();
    return record;
}

PushPreferenceRecord NotificationPreferences::push(qint64 userId) const
{
    // The column order here must match the indexes read below.
    auto row = m_db.prepare(
        "SELECT quiet_mode, quiet_start_minute, quiet_end_minute, timezone, version,"
        " group_messages, friend_requests, group_affairs, announcement_activity, account_security"
        " FROM push_preferences WHERE user_id = ?1");
    row.bindAll(userId);
    PushPreferenceRecord record;
    if (!row.next())
        return record;
    record.quietMode = row.text(0);
    record.quietStartMinute = minuteOf(row.optionalInteger(1));
    record.quietEndMinute = minuteOf(row.optionalInteger(2));
    record.timezone = row.text(3);
    record.version = row.integer(4);
    record.groupMessages = row.flag(5);
    record.friendRequests = row.flag(6);
    record.groupAffairs = row.flag(7);
    record.announcementActivity = row.flag(8);
    record.accountSecurity = row.flag(9);
    return record;
}

// The version in `record` is ignored. An account without a row counts as version 1, so its first
// save stores 2.
PushPreferenceRecord NotificationPreferences::savePush(qint64 userId, PushPreferenceRecord record)
{
    record.version = push(userId).version + 1;
    auto write = m_db.prepare(
        "INSERT INTO push_preferences (user_id, quiet_mode, quiet_start_minute, quiet_end_minute,"
        " timezone, version, group_messages, friend_requests, group_affairs,"
        " announcement_activity, account_security)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
        " ON CONFLICT (user_id) DO UPDATE SET quiet_mode = ?2, quiet_start_minute = ?3,"
        " quiet_end_minute = ?4, timezone = ?5, version = ?6, group_messages = ?7,"
        " friend_requests = ?8, group_affairs = ?9, announcement_activity = ?10,"
        " account_security = ?11");
    // The arguments must stay in the order of ?1 to ?11 in the statement above.
    write.bindAll(userId, record.quietMode, columnOf(record.quietStartMinute),
                  columnOf(record.quietEndMinute), record.timezone, record.version,
                  record.groupMessages, record.friendRequests, record.groupAffairs,
                  record.announcementActivity, record.accountSecurity);
    write.run();
    return record;
}

} // namespace orvat::standin
