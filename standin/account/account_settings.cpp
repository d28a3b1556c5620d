/*
 * Keeps per-account settings in SQLite tables keyed by the user's id. Each method prepares its own
 * statement against the shared database, and the object holds nothing but a reference to it, so
 * several instances over one database see the same rows. The constructor has to run before any
 * query, because it makes the tables. Reads of a single setting answer with a default when no row
 * exists. No method opens a transaction: a caller whose writes must stand or fall together opens
 * one around the calls.
 */
#include "account_settings.h"

#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

// Running this again is harmless because of IF NOT EXISTS, but for the same reason a column added
// to a statement here does not reach a table that already exists. The database must outlive this
// object.
AccountSettings::AccountSettings(Database &db)
    : m_db(db)
{
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS account_profile_details (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    bio TEXT NOT NULL,
    gender TEXT,
    birthday TEXT,
    occupation_code TEXT,
    province_code TEXT,
    city_code TEXT,
    district_code TEXT
);
CREATE TABLE IF NOT EXISTS account_sorv_id_changes (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    changed_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_blocks (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    blocked_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    UNIQUE (user_id, blocked_user_id)
);
CREATE TABLE IF NOT EXISTS account_privacy (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    post_visibility TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS account_contact_discovery (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    discoverable INTEGER NOT NULL,
    notice_acknowledged INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_auth_providers (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    PRIMARY KEY (user_id, provider)
))sql");
}

// An account that never saved details gets an empty bio and no other values. The column numbers
// follow the order of the SELECT list, so both change together.
ProfileDetails AccountSettings::details(qint64 userId) const
{
    auto row = m_db.prepare("SELECT bio, gender, birthday, occupation_code, province_code, "
                            "city_code, district_code FROM account_profile_details "
                            "WHERE user_id = ?1");
    row.bindAll(userId);
    ProfileDetails details;
    if (!row.next())
        return details;
    details.bio = row.text(0);
    details.gender = row.optionalText(1);
    details.birthday = row.optionalText(2);
    details.occupationCode = row.optionalText(3);
    details.provinceCode = row.optionalText(4);
    details.cityCode = row.optionalText(5);
    details.districtCode = row.optionalText(6);
    return details;
}

// Replaces the whole row, so a field left empty in `details` loses its stored value. For a partial
// change, load with details(), alter that copy and save it, as patchOwnProfile does.
void AccountSettings::saveDetails(qint64 userId, const ProfileDetails &details)
{
    m_db.prepare("INSERT OR REPLACE INTO account_profile_details (user_id, bio, gender, birthday, "
                 "occupation_code, province_code, city_code, district_code) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindAll(userId, details.bio, details.gender, details.birthday, details.occupationCode,
                 details.provinceCode, details.cityCode, details.districtCode)
        .run();
}

// Nothing means no change on record, which sorvIdJson reads as free to change now.
std::optional<qint64> AccountSettings::lastSorvIdChange(qint64 userId) const
{
    auto row = m_db.prepare("SELECT changed_at FROM account_sorv_id_changes WHERE user_id = ?1");
    row.bindAll(userId);
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

// One row per account: a later change overwrites the earlier time, so no history builds up. The
// endpoints pass milliseconds since the epoch and compare in that unit.
void AccountSettings::recordSorvIdChange(qint64 userId, qint64 at)
{
    m_db.prepare("INSERT OR REPLACE INTO account_sorv_id_changes (user_id, changed_at) "
                 "VALUES (?1, ?2)")
        .bindAll(userId, at)
        .run();
}

// The lookup comes first because the table allows each pair only once, and a plain INSERT of a
// second one would be an error. A repeated block keeps its first time and id.
bool AccountSettings::block(qint64 userId, qint64 blockedUserId, qint64 now)
{
    if (isBlocked(userId, blockedUserId))
        return false;
    m_db.prepare("INSERT INTO account_blocks (user_id, blocked_user_id, created_at) "
                 "VALUES (?1, ?2, ?3)")
        .bindAll(userId, blockedUserId, now)
        .run();
    return true;
}

bool AccountSettings::unblock(qint64 userId, qint64 blockedUserId)
{
    if (!isBlocked(userId, blockedUserId))
        return false;
    m_db.prepare("DELETE FROM account_blocks WHERE user_id = ?1 AND blocked_user_id = ?2")
        .bindAll(userId, blockedUserId)
        .run();
    return true;
}

// Blocks have a direction: a row for 1 blocking 2 says nothing about 2 blocking 1.
bool AccountSettings::isBlocked(qint64 userId, qint64 blockedUserId) const
{
    auto row = m_db.prepare(
        "SELECT 1 FROM account_blocks WHERE user_id = ?1 AND blocked_user_id = ?2");
    row.bindAll(userId, blockedUserId);
    return row.next();
}

// Pages by id and not by offset, so blocks added between two requests do not shift the next page.
// With ids 9, 7 and 4 and a limit of 2, the first call gives 9 and 7, and a call with afterId 7
// gives 4.
QList<BlockedUserRecord> AccountSettings::blockedBy(qint64 userId, qint64 afterId, int limit) const
{
    auto row = m_db.prepare("SELECT id, blocked_user_id, created_at FROM account_blocks "
                            "WHERE user_id = ?1 AND (?2 = 0 OR id < ?2) ORDER BY id DESC LIMIT ?3");
    row.bindAll(userId, afterId, qint64(limit));
    QList<BlockedUserRecord> list;
    while (row.next())
        list.append({row.integer(0), row.integer(1), row.integer(2)});
    return list;
}

QString AccountSettings::postVisibility(qint64 userId) const
{
    auto row = m_db.prepare("SELECT post_visibility FROM account_privacy WHERE user_id = ?1");
    row.bindAll(userId);
    return row.next() ? row.text(0) : QStringLiteral("public");
}

// Stores the word as given; updatePrivacy checks it against the three allowed values beforehand.
void AccountSettings::setPostVisibility(qint64 userId, const QString &visibility)
{
    m_db.prepare("INSERT OR REPLACE INTO account_privacy (user_id, post_visibility) "
                 "VALUES (?1, ?2)")
        .bindAll(userId, visibility)
        .run();
}

ContactDiscoveryRecord AccountSettings::contactDiscovery(qint64 userId) const
{
    auto row = m_db.prepare("SELECT discoverable, notice_acknowledged "
                            "FROM account_contact_discovery WHERE user_id = ?1");
    row.bindAll(userId);
    if (!row.next())
        return {};
    return {row.flag(0), row.flag(1)};
}

// The row is written with the notice already acknowledged, so a row exists only after consent.
// Later calls change the preference, and the acknowledgement stays.
void AccountSettings::acknowledgeContactDiscovery(qint64 userId, bool discoverable)
{
    m_db.prepare("INSERT OR REPLACE INTO account_contact_discovery (user_id, discoverable, "
                 "notice_acknowledged) VALUES (?1, ?2, 1)")
        .bindAll(userId, discoverable)
        .run();
}

QStringList AccountSettings::authProviders(qint64 userId) const
{
    auto row = m_db.prepare(
        "SELECT provider FROM account_auth_providers WHERE user_id = ?1 ORDER BY provider");
    row.bindAll(userId);
    QStringList providers;
    while (row.next())
        providers.append(row.text(0));
    return providers;
}

// Binding the same provider twice leaves one row and raises no error.
void AccountSettings::bindAuthProvider(qint64 userId, const QString &provider)
{
    m_db.prepare("INSERT OR IGNORE INTO account_auth_providers (user_id, provider) VALUES (?1, ?2)")
        .bindAll(userId, provider)
        .run();
}

// Adds up the rows of three tables over all accounts. Saved profile details, post visibility and
// contact-discovery choices do not count, so a world holding only those still answers true.
bool AccountSettings::isEmpty() const
{
    auto row = m_db.prepare("SELECT (SELECT COUNT(*) FROM account_blocks) + "
                            "(SELECT COUNT(*) FROM account_auth_providers) + "
                            "(SELECT COUNT(*) FROM account_sorv_id_changes)");
    return !row.next() || row.integer(0) == 0;
}

// Each call builds a new object and so runs the table statements again; the world must outlive the
// result.
AccountSettings accountSettingsOf(World &world)
{
    return AccountSettings(world.db());
}

} // namespace orvat::standin
