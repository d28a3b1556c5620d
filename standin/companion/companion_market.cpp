/*
 * Stores the marketplace's orders, provider cards, id sequence and arranged write faults. An order
 * is written and read back as a whole JSON document, and the columns beside it are copied from
 * that document on save. A new order takes its id from nextId before save, since save expects the
 * id inside the document. Faults work in two steps: takeWriteFault hands one out a single time,
 * and loseAnswer with isAnswerLost then keep a given key unanswered until a set time.
 */
#include "companion_market.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// provider_user_id may be null, for an order that has no service person. Write faults are keyed by
// account alone, so an account has at most one waiting, while lost answers are keyed by account
// and idempotency key.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_bookings (
    id INTEGER PRIMARY KEY,
    buyer_user_id INTEGER NOT NULL,
    provider_user_id INTEGER,
    created_at INTEGER NOT NULL,
    document TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_sequence (
    name TEXT PRIMARY KEY,
    next_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_providers (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL,
    introduction TEXT NOT NULL,
    languages TEXT NOT NULL,
    accepting_orders INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_lost_answers (
    user_id INTEGER NOT NULL,
    idempotency_key TEXT NOT NULL,
    lost_until INTEGER NOT NULL,
    PRIMARY KEY (user_id, idempotency_key)
);
CREATE TABLE IF NOT EXISTS companion_write_faults (
    user_id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    hold_millis INTEGER NOT NULL
);
)sql";

// Used only while the sequence has no row: the first nextId returns 1001 and stores 1002.
constexpr qint64 kFirstId = 1001;

// takeWriteFault compares against these same words, so a new kind needs an entry in both places.
// The last return covers a value outside the enum.
const char *kindName(CompanionWriteFault::Kind kind)
{
    switch (kind) {
    case CompanionWriteFault::Kind::Drop:
        return "drop";
    case CompanionWriteFault::Kind::Hold:
        return "hold";
    case CompanionWriteFault::Kind::Unavailable:
        return "unavailable";
    }
    return "drop";
}

} // namespace

CompanionMarket::CompanionMarket(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

bool CompanionMarket::isEmpty() const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM companion_bookings");
    return !row.next() || row.integer(0) == 0;
}

// The table holds the id to give next, not the last one given, and it moves on with each call even
// if the caller never uses the id.
qint64 CompanionMarket::nextId()
{
    auto row = m_db.prepare("SELECT next_id FROM companion_sequence WHERE name = 'ids'");
    const qint64 id = row.next() ? row.integer(0) : kFirstId;
    m_db.prepare("INSERT INTO companion_sequence (name, next_id) VALUES ('ids', ?1) "
                 "ON CONFLICT(name) DO UPDATE SET next_id = excluded.next_id")
        .bindAll(id + 1)
        .run();
    return id;
}

std::optional<Json> CompanionMarket::booking(qint64 id) const
{
    auto row = m_db.prepare("SELECT document FROM companion_bookings WHERE id = ?1");
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    return parseJson(row.text(0).toUtf8());
}

QList<Json> CompanionMarket::bookings() const
{
    auto rows = m_db.prepare("SELECT document FROM companion_bookings ORDER BY id");
    QList<Json> all;
    while (rows.next())
        all.append(parseJson(rows.text(0).toUtf8()));
    return all;
}

// On a known id only the provider column and the document change; the buyer and creation columns
// keep their first values.
void CompanionMarket::save(const Json &booking)
{
    // at() throws on a missing key, so the document must carry provider_user_id even when there is
    // no provider, as null.
    const Json &provider = booking.at("provider_user_id");
    m_db.prepare("INSERT INTO companion_bookings (id, buyer_user_id, provider_user_id, "
                 "created_at, document) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO UPDATE "
                 "SET provider_user_id = excluded.provider_user_id, "
                 "document = excluded.document")
        .bindAll(booking.at("id").get<qint64>(), booking.at("buyer_user_id").get<qint64>(),
                 provider.is_null() ? std::optional<qint64>() : provider.get<qint64>(),
                 booking.at("created_at").get<qint64>(), QString::fromUtf8(toJsonBytes(booking)))
        .run();
}

std::optional<CompanionProviderRecord> CompanionMarket::provider(qint64 userId) const
{
    auto row = m_db.prepare("SELECT display_name, introduction, languages, accepting_orders "
                            "FROM companion_providers WHERE user_id = ?1");
    row.bindAll(userId);
    if (!row.next())
        return std::nullopt;
    CompanionProviderRecord record;
    record.userId = userId;
    record.displayName = row.text(0);
    record.introduction = row.text(1);
    // Languages are stored as one text joined by line breaks, so a name must not contain one.
    // Empty parts are skipped, which turns an empty text into an empty list instead of a list with
    // one blank name.
    record.languages = row.text(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    record.acceptingOrders = row.flag(3);
    return record;
}

void CompanionMarket::saveProvider(const CompanionProviderRecord &provider)
{
    m_db.prepare("INSERT OR REPLACE INTO companion_providers (user_id, display_name, "
                 "introduction, languages, accepting_orders) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(provider.userId, provider.displayName, provider.introduction,
                 provider.languages.join(QLatin1Char('\n')), provider.acceptingOrders)
        .run();
}

// No fault deletes the waiting one; a new fault replaces it, so faults do not queue up.
void CompanionMarket::setWriteFault(qint64 userId, const std::optional<CompanionWriteFault> &fault)
{
    if (!fault) {
        m_db.prepare("DELETE FROM companion_write_faults WHERE user_id = ?1").bindAll(userId).run();
        return;
    }
    m_db.prepare("INSERT OR REPLACE INTO companion_write_faults (user_id, kind, hold_millis) "
                 "VALUES (?1, ?2, ?3)")
        .bindAll(userId, QString::fromLatin1(kindName(fault->kind)), fault->holdMillis)
        .run();
}

std::optional<CompanionWriteFault> CompanionMarket::takeWriteFault(qint64 userId)
{
    auto row =
        m_db.prepare("SELECT kind, hold_millis FROM companion_write_faults WHERE user_id = ?1");
    row.bindAll(userId);
    if (!row.next())
        return std::nullopt;
    CompanionWriteFault fault;
    const QString kind = row.text(0);
    // Any unknown word in the table reads as Drop.
    fault.kind = kind == QLatin1String("hold")          ? CompanionWriteFault::Kind::Hold
                 : kind == QLatin1String("unavailable") ? CompanionWriteFault::Kind::Unavailable
                                                        : CompanionWriteFault::Kind::Drop;
    fault.holdMillis = row.integer(1);
    // Cleared before it is returned, so it affects one write and the next call finds nothing.
    setWriteFault(userId, std::nullopt);
    return fault;
}

// A repeated key gets the new deadline in place of the old one.
void CompanionMarket::loseAnswer(qint64 userId, const QString &key, qint64 until)
{
    m_db.prepare("INSERT OR REPLACE INTO companion_lost_answers (user_id, idempotency_key, "
                 "lost_until) VALUES (?1, ?2, ?3)")
        .bindAll(userId, key, until)
        .run();
}

bool CompanionMarket::isAnswerLost(qint64 userId, const QString &key, qint64 now) const
{
    auto row = m_db.prepare("SELECT lost_until FROM companion_lost_answers "
                            "WHERE user_id = ?1 AND idempotency_key = ?2");
    row.bindAll(userId, key);
    // The deadline itself is no longer lost: with lost_until 5000, a resend at 4999 gets no answer
    // and one at 5000 does. Rows are not removed here; they simply stop matching.
    return row.next() && row.integer(0) > now;
}

} // namespace orvat::standin
