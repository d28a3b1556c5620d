/*
 * Keeps each group's pinned messages in one table and a change counter per group in another.
 * Adding and removing both end in the same step, which raises the counter and reads it back as the
 * return value. The lookups share one column list and one row reader, and differ only in their
 * WHERE clause. The counter outlives the pins: clearing a group raises it and does not start it
 * over.
 */
#include "message_pins.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// Times are milliseconds since the epoch (UTC).
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS chat_group_message_pins (
    id INTEGER PRIMARY KEY,
    group_id INTEGER NOT NULL REFERENCES chat_groups(id) ON DELETE CASCADE,
    provider_message_id TEXT NOT NULL,
    provider_message_sequence INTEGER NOT NULL,
    provider_message_random INTEGER,
    sender_im_user_id TEXT NOT NULL,
    message_kind TEXT NOT NULL,
    preview_text TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    pinned_at INTEGER NOT NULL,
    pinned_by INTEGER NOT NULL,
    version INTEGER NOT NULL,
    UNIQUE (group_id, provider_message_id)
);
CREATE TABLE IF NOT EXISTS chat_group_pin_versions (
    group_id INTEGER PRIMARY KEY REFERENCES chat_groups(id) ON DELETE CASCADE,
    version INTEGER NOT NULL
);
)sql";

// The order is a contract with readPin, which reads by index; a column added in the middle shifts
// every index after it.
constexpr const char *kColumns =
    "id, group_id, provider_message_id, provider_message_sequence, provider_message_random, "
    "sender_im_user_id, message_kind, preview_text, sent_at, pinned_at, pinned_by, version";

MessagePin readPin(const Statement &row)
{
    MessagePin pin;
    pin.id = row.integer(0);
    pin.groupId = row.integer(1);
    pin.providerMessageId = row.text(2);
    pin.providerMessageSequence = row.integer(3);
    pin.providerMessageRandom = row.optionalInteger(4);
    pin.senderImUserId = row.text(5);
    pin.messageKind = row.text(6);
    pin.previewText = row.text(7);
    pin.sentAt = row.integer(8);
    pin.pinnedAt = row.integer(9);
    pin.pinnedBy = row.integer(10);
    pin.version = row.integer(11);
    return pin;
}

// The fragment is pasted into the SQL as it stands, so values belong in numbered parameters. The
// callers keep the result in a static, which builds the text once and keeps its characters valid
// for prepare.
QByteArray select(const char *rest)
{
    return QByteArray("SELECT ") + kColumns + " FROM chat_group_message_pins " + rest;
}
} // namespace

MessagePins::MessagePins(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

QList<MessagePin> MessagePins::of(qint64 groupId) const
{
    // The id breaks ties, so pins made in the same millisecond still come in a fixed order, the
    // higher id first.
    static const QByteArray sql = select("WHERE group_id = ?1 ORDER BY pinned_at DESC, id DESC");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, groupId);
    QList<MessagePin> pins;
    while (row.next())
        pins.append(readPin(row));
    return pins;
}

std::optional<MessagePin> MessagePins::find(qint64 groupId, qint64 pinId) const
{
    static const QByteArray sql = select("WHERE group_id = ?1 AND id = ?2");
    auto row = m_db.prepare(sql.constData());
    row.bindAll(groupId, pinId);
    if (!row.next())
        return std::nullopt;
    return readPin(row);
}

std::optional<MessagePin> MessagePins::byMessage(qint64 groupId,
                                                 const QString &providerMessageId) const
{
    static const QByteArray sql = select("WHERE group_id = ?1 AND provider_message_id = ?2");
    auto row = m_db.prepare(sql.constData());
    row.bindAll(groupId, providerMessageId);
    if (!row.next())
        return std::nullopt;
    return readPin(row);
}

qint64 MessagePins::versionOf(qint64 groupId) const
{
    auto row = m_db.prepare("SELECT version FROM chat_group_pin_versions WHERE group_id = ?1");
    row.bind(1, groupId);
    return row.next() ? row.integer(0) : 0;
}

qint64 MessagePins::add(MessagePin pin)
{
    // The id in the given pin is ignored, as the database assigns one. Pinning a message twice in
    // the same group violates the UNIQUE constraint, which byMessage lets a caller check
    // beforehand. The version stored here is the pin's own, while the one returned is the group's.
    m_db.prepare("INSERT INTO chat_group_message_pins (group_id, provider_message_id, "
                 "provider_message_sequence, provider_message_random, sender_im_user_id, "
                 "message_kind, preview_text, sent_at, pinned_at, pinned_by, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
        .bindAll(pin.groupId, pin.providerMessageId, pin.providerMessageSequence,
                 pin.providerMessageRandom, pin.senderImUserId, pin.messageKind, pin.previewText,
                 pin.sentAt, pin.pinnedAt, pin.pinnedBy, pin.version)
        .run();
    return bump(pin.groupId);
}

qint64 MessagePins::remove(qint64 groupId, qint64 pinId)
{
    // Matching the group as well keeps an id from another group from being deleted. The counter
    // rises even when no row matched, so a caller that wants it to mark real changes looks the pin
    // up first.
    m_db.prepare("DELETE FROM chat_group_message_pins WHERE group_id = ?1 AND id = ?2")
        .bindAll(groupId, pinId)
        .run();
    return bump(groupId);
}

qint64 MessagePins::removeAll(qint64 groupId)
{
    m_db.prepare("DELETE FROM chat_group_message_pins WHERE group_id = ?1").bind(1, groupId).run();
    return bump(groupId);
}

qint64 MessagePins::bump(qint64 groupId)
{
    // The first change inserts 1, and later ones add one to the stored number, so a group at 3
    // goes to 4.
    m_db.prepare("INSERT INTO chat_group_pin_versions (group_id, version) VALUES (?1, 1) "
                 "ON CONFLICT (group_id) DO UPDATE SET version = version + 1")
        .bind(1, groupId)
        .run();
    return versionOf(groupId);
}

} // namespace orvat::standin
