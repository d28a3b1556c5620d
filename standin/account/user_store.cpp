/*
 * Reads and writes the users table and the ordered interests linked to it. The account lookups
 * share one column list and one row reader, so each gives complete records, and a single lookup
 * gives nothing when no row matches. create() derives the new id and the names built from it, then
 * reads the row back. completeOnboarding() changes the profile and the interests in one
 * transaction. Returned records are copies, so later writes do not show in them.
 */
#include "user_store.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// readUser() takes these by position. A column added, removed or moved here shifts the indexes
// there, so both must change together.
constexpr const char *kColumns =
    "id, phone, im_user_id, sorv_handle, password_hash, status, nickname, avatar_asset_id, "
    "avatar_url, profile_version, onboarded, companion_enabled, companion_history_enabled, "
    "companion_sales_enabled, companion_provider_status, created_at";

// The row must come from a select of kColumns, after a next() that returned true.
UserRecord readUser(const Statement &row)
{
    UserRecord user;
    user.id = row.integer(0);
    user.phone = row.text(1);
    user.imUserId = row.text(2);
    user.sorvHandle = row.text(3);
    user.passwordHash = row.optionalText(4);
    user.status = row.text(5);
    user.nickname = row.optionalText(6);
    user.avatarAssetId = row.optionalText(7);
    user.avatarUrl = row.optionalText(8);
    user.profileVersion = row.integer(9);
    user.onboarded = row.flag(10);
    user.companionEnabled = row.flag(11);
    user.companionHistoryEnabled = row.flag(12);
    user.companionSalesEnabled = row.flag(13);
    user.companionProviderStatus = row.text(14);
    user.createdAt = row.integer(15);
    return user;
}

// The condition goes into the SQL text as it stands, so it should be a fixed text with
// placeholders, with values bound afterwards.
QByteArray selectWhere(const char *condition)
{
    return QByteArray("SELECT ") + kColumns + " FROM users WHERE " + condition;
}
} // namespace

QString UserRecord::nextStep() const
{
    return onboarded ? QStringLiteral("entry_home") : QStringLiteral("complete_profile");
}

UserStore::UserStore(Database &db)
    : m_db(db)
{}

// Binds the key to ?1 and reads just the first row, so it suits conditions on columns that
// identify one account.
std::optional<UserRecord> UserStore::one(const char *sql, const QString &key) const
{
    auto statement = m_db.prepare(sql);
    statement.bind(1, key);
    if (!statement.next())
        return std::nullopt;
    return readUser(statement);
}

std::optional<UserRecord> UserStore::byId(qint64 id) const
{
    // Built on the first call and kept until the program ends, so the pointer given to prepare()
    // stays valid. The id is bound as a number, which is why one(), with its text key, is not
    // used.
    static const QByteArray sql = selectWhere("id = ?1");
    auto statement = m_db.prepare(sql.constData());
    statement.bind(1, id);
    if (!statement.next())
        return std::nullopt;
    return readUser(statement);
}

QList<UserRecord> UserStore::all() const
{
    static const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM users ORDER BY id";
    auto statement = m_db.prepare(sql.constData());
    QList<UserRecord> users;
    while (statement.next())
        users.append(readUser(statement));
    return users;
}

std::optional<UserRecord> UserStore::byPhone(const QString &phone) const
{
    static const QByteArray sql = selectWhere("phone = ?1");
    return one(sql.constData(), phone);
}

std::optional<UserRecord> UserStore::byImUserId(const QString &imUserId) const
{
    static const QByteArray sql = selectWhere("im_user_id = ?1");
    return one(sql.constData(), imUserId);
}

UserRecord UserStore::create(const QString &phone, const std::optional<QString> &passwordHash,
                             qint64 now)
{
    // For an empty table MAX gives NULL and COALESCE puts 10000 in its place, so the first account
    // gets 10001. An aggregate query yields a row even then, so next() needs no test.
    auto nextId = m_db.prepare("SELECT COALESCE(MAX(id), 10000) + 1 FROM users");
    nextId.next();
    const qint64 id = nextId.integer(0);
    // Id 10001 gets the IM user id "u10001" and the handle "80010001".
    m_db.prepare("INSERT INTO users (id, phone, im_user_id, sorv_handle, password_hash, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(id, phone, QStringLiteral("u%1").arg(id), QString::number(80'000'000 + id),
                 passwordHash, now)
        .run();
    // Columns not named in the insert take the table's defaults; reading the row back brings them
    // into the record.
    return *byId(id);
}

void UserStore::setPassword(qint64 id, const QString &passwordHash)
{
    // Open sessions stay as they are; ending them takes a separate call of
    // SessionTokens::revokeAllOf().
    m_db.prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1")
        .bindAll(id, passwordHash)
        .run();
}

void UserStore::setStatus(qint64 id, const QString &status)
{
    m_db.prepare("UPDATE users SET status = ?2 WHERE id = ?1").bindAll(id, status).run();
}

void UserStore::completeOnboarding(qint64 id, const Onboarding &onboarding)
{
    Database::Transaction transaction(m_db);
    // COALESCE keeps the stored avatar when none is given, so this call can replace an avatar but
    // not clear it. The nickname is overwritten each time.
    m_db.prepare("UPDATE users SET nickname = ?2, "
                 "avatar_asset_id = COALESCE(?3, avatar_asset_id), "
                 "avatar_url = COALESCE(?4, avatar_url), "
                 "profile_version = profile_version + 1, onboarded = 1 WHERE id = ?1")
        .bindAll(id, onboarding.nickname, onboarding.avatarAssetId, onboarding.avatarUrl)
        .run();
    // Old choices go first, so a repeated call replaces the list instead of adding to it.
    m_db.prepare("DELETE FROM user_interests WHERE user_id = ?1").bind(1, id).run();
    int position = 0;
    for (const QString &interest : onboarding.interestIds) {
        m_db.prepare("INSERT INTO user_interests (user_id, interest_id, position) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(id, interest, position++)
            .run();
    }
    transaction.commit();
}

QList<UserInterest> UserStore::interestsOf(qint64 id) const
{
    // The inner join leaves out a chosen id that has no row in interests.
    auto statement = m_db.prepare("SELECT i.id, i.name FROM user_interests u "
                                  "JOIN interests i ON i.id = u.interest_id "
                                  "WHERE u.user_id = ?1 ORDER BY u.position");
    statement.bind(1, id);
    QList<UserInterest> interests;
    while (statement.next())
        interests.append({statement.text(0), statement.text(1)});
    return interests;
}

} // namespace orvat::standin
