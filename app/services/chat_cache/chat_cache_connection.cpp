/*
 * Stores chat messages in SQLite with their bodies sealed by AES-GCM, while conversation, id, time
 * and sequence stay in plain columns that SQL can search and sort. open() prepares the file and
 * runs migrate() before handing out the connection. put(), recall() and peerRead() go through
 * store(), which applies tombstones, clear barriers and merging before write() seals the row;
 * openRow() reverses that for reading. The private helpers that write expect the caller to hold
 * the transaction. Writes share two text buffers, so a connection must not be used by two threads
 * at once.
 */
#include "chat_cache_connection.h"

#include "app/models/im/im_message_list.h"
#include "chat_cache_digests.h"
#include "chat_cache_errors.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/json/json.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvat {

namespace {

// The schema, in creation order, each statement as written.
constexpr const char *kCreateMeta = "CREATE TABLE cache_meta (namespace TEXT NOT NULL)";
constexpr const char *kInsertMeta = "INSERT INTO cache_meta VALUES (?)";
// The insert below binds by position, so a new column has to come last here, in the upgrade and in
// write(). `seq` stands at the end because the upgrade from version 1 appends it there.
constexpr const char *kCreateMessages =
    "CREATE TABLE messages (conversation TEXT NOT NULL, id TEXT NOT NULL, time INTEGER NOT NULL, "
    "payload BLOB NOT NULL, nonce BLOB NOT NULL, mac BLOB NOT NULL, seq INTEGER NOT NULL DEFAULT "
    "0, PRIMARY KEY(conversation,id))";
// The service stamps whole seconds: within one, the sequence is the send order.
constexpr const char *kCreateTimeline =
    "CREATE INDEX send_order ON messages(conversation,time,seq,id)";
// A row here makes store() skip that message id in that conversation.
constexpr const char *kCreateTombstones = "CREATE TABLE tombstones (conversation TEXT NOT NULL, id "
                                          "TEXT NOT NULL, PRIMARY KEY(conversation,id))";
constexpr const char *kCreateReceipts =
    "CREATE TABLE receipts (conversation TEXT NOT NULL, id TEXT NOT NULL, reads INTEGER NOT NULL, "
    "unreads INTEGER NOT NULL, PRIMARY KEY(conversation,id))";
constexpr const char *kCreateBarriers =
    "CREATE TABLE clear_barriers (conversation TEXT PRIMARY KEY, time INTEGER NOT NULL)";
constexpr int kSchemaVersion = 2;

constexpr const char *kSelectNamespace = "SELECT namespace FROM cache_meta";
constexpr const char *kSelectTombstone = "SELECT id FROM tombstones WHERE conversation=? AND id=?";
constexpr const char *kSelectBarrier = "SELECT time FROM clear_barriers WHERE conversation=?";
constexpr const char *kSelectStored = "SELECT * FROM messages WHERE conversation=? AND id=?";
constexpr const char *kInsertMessage = "INSERT OR REPLACE INTO messages VALUES (?,?,?,?,?,?,?)";
constexpr const char *kSelectNewest = "SELECT * FROM messages WHERE conversation=? "
                                      " ORDER BY time DESC,seq DESC,id DESC LIMIT ?";
// The comparison repeats the sort order column by column, so a page continues right after the
// cursor. For a cursor of time 5000, sequence 7 and id "b", the rows (5000, 7, "a") and (5000, 6,
// "z") match, but the cursor's own row does not.
constexpr const char *kSelectBefore =
    "SELECT * FROM messages WHERE conversation=? "
    "AND (time < ? OR (time = ? AND (seq < ? OR (seq = ? AND id < ?))))"
    " ORDER BY time DESC,seq DESC,id DESC LIMIT ?";
// The inner query sorts like read() does, so receipts of older or uncached messages are left out.
constexpr const char *kSelectReceipts =
    "SELECT * FROM receipts WHERE conversation=? AND id IN (SELECT id FROM messages WHERE "
    "conversation=? ORDER BY time DESC,seq DESC,id DESC LIMIT 200)";
constexpr const char *kInsertReceipt = "INSERT OR REPLACE INTO receipts VALUES (?,?,?,?)";
constexpr const char *kSelectById = "SELECT * FROM messages WHERE id=? ";
constexpr const char *kSelectByIdIn = "SELECT * FROM messages WHERE id=? AND conversation=?";
constexpr const char *kInsertTombstone = "INSERT OR IGNORE INTO tombstones VALUES (?,?)";
constexpr const char *kDeleteMessage = "DELETE FROM messages WHERE conversation=? AND id=?";
constexpr const char *kSelectReadUpTo = "SELECT * FROM messages WHERE conversation=? AND time<=?"
                                        " ORDER BY time DESC,id DESC LIMIT ?";
// Here the sequence plays no part in the sort or the cursor. Time and id suffice, since an id
// occurs only once in a conversation and every row just has to be visited once.
constexpr const char *kSelectReadUpToBefore =
    "SELECT * FROM messages WHERE conversation=? AND time<=?"
    " AND (time < ? OR (time = ? AND id < ?)) ORDER BY time DESC,id DESC LIMIT ?";
// MAX keeps a barrier from moving back: with 9000 stored, a clear at 5000 leaves 9000.
constexpr const char *kUpsertBarrier =
    "INSERT INTO clear_barriers VALUES (?,?) ON CONFLICT(conversation) DO UPDATE SET "
    "time=MAX(time,excluded.time)";
constexpr const char *kDeleteConversation = "DELETE FROM messages WHERE conversation=?";
constexpr const char *kDeleteTombstones = "DELETE FROM tombstones WHERE conversation=?";
constexpr const char *kDeleteReceipts = "DELETE FROM receipts WHERE conversation=?";
constexpr const char *kDeleteUpTo = "DELETE FROM messages WHERE conversation=? AND time<=?";

// Columns of "SELECT * FROM messages".
enum MessageColumn { kConversation = 0, kId, kTime, kPayload, kNonce, kMac };

constexpr int kMaxReadLimit = 200;

// An invalid time becomes 0, so it sorts before every later time and falls under any barrier of 0
// or more.
qint64 millisOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// A message without a sequence comes last in its second, as in the shown list.
qint64 sendOrderOf(const ImMessage &message)
{
    return message.sequence.value_or(std::numeric_limits<qint64>::max());
}

// Without an application object there is no UI thread to compare with, and the check passes.
void requireOffUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        throw std::logic_error("chat cache storage used on the UI thread");
}

// The database file exists, readable and writable by the user alone, before
// SQLite opens it; its journals take the same mode.
void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The mode given here affects only a file that is newly created; the fchmod() below also
    // narrows one that already existed.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ChatCacheStorageError(QStringLiteral("chat cache file could not be created"));
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

std::unique_ptr<ChatCacheConnection> ChatCacheConnection::open(const QString &path,
                                                               const QString &binding,
                                                               const QByteArray &key,
                                                               ChatMessageCodec codec)
{
    requireOffUiThread();
    createPrivateFile(path);
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ChatCacheConnection> connection(
        new ChatCacheConnection(SqliteConnection::open(path), binding, key, std::move(codec)));
    connection->migrate();
    // SQLite keeps this setting per connection, so every open has to make it. Deleted content is
    // then overwritten with zeros.
    connection->m_db->exec("PRAGMA secure_delete = ON");
    return connection;
}

ChatCacheConnection::ChatCacheConnection(std::unique_ptr<SqliteConnection> db, QString binding,
                                         QByteArray key, ChatMessageCodec codec)
    : m_db(std::move(db))
    , m_binding(std::move(binding))
    , m_key(std::move(key))
    , m_codec(std::move(codec))
{}

void ChatCacheConnection::migrate()
{
    // SQLite reports 0 for a new or empty file. The block ends the statement before the schema
    // changes below.
    qint64 version = 0;
    {
        SqliteStatement pragma = m_db->statement("PRAGMA user_version");
        if (pragma.next())
            version = pragma.integer(0);
    }
    if (version == 0) {
        // Created in one transaction with its version, so a killed creation
        // leaves an empty file that the next open creates again.
        SqliteConnection::Transaction transaction(*m_db);
        m_db->exec(kCreateMeta);
        // Written in the same transaction as the tables, so a database at version 2 also has the
        // binding that is checked below.
        m_db->statement(kInsertMeta).bind(1, m_binding).run();
        m_db->exec(kCreateMessages);
        m_db->exec(kCreateTimeline);
        m_db->exec(kCreateTombstones);
        m_db->exec(kCreateReceipts);
        m_db->exec(kCreateBarriers);
        m_db->exec("PRAGMA user_version = 2");
        transaction.commit();
    } else if (version == 1) {
        // The first layout paged a second's messages in id order, which is
        // not their send order; its rows come back from the service.
        SqliteConnection::Transaction transaction(*m_db);
        // Emptied first, so no old message is left with the default sequence 0. Tombstones,
        // receipts and clear barriers survive the upgrade.
        m_db->exec("DELETE FROM messages");
        m_db->exec("DROP INDEX timeline");
        m_db->exec("ALTER TABLE messages ADD COLUMN seq INTEGER NOT NULL DEFAULT 0");
        m_db->exec(kCreateTimeline);
        m_db->exec("PRAGMA user_version = 2");
        transaction.commit();
    } else if (version != kSchemaVersion) {
        // Any other number, such as 3 from a later layout, is refused before migrate() writes
        // anything.
        throw ChatCacheStateError(QStringLiteral("Unsupported chat cache migration"));
    }

    QStringList namespaces;
    {
        SqliteStatement select = m_db->statement(kSelectNamespace);
        while (select.next())
            namespaces.append(select.text(0));
    }
    // Exactly one row equal to the binding passes; an empty table or a second row fails as well. A
    // database just created goes through the same check.
    if (namespaces != QStringList{m_binding})
        throw ChatCacheStateError(QStringLiteral("Chat cache namespace mismatch"));
}

// One transaction covers the whole list, so an exception from any message leaves all of it
// uncommitted. Two copies of a message in the list are merged, because the second store() reads
// the row the first one wrote.
void ChatCacheConnection::put(const QList<ImMessagePtr> &messages)
{
    requireOffUiThread();
    SqliteConnection::Transaction transaction(*m_db);
    Barriers barriers;
    for (const ImMessagePtr &message : messages)
        store(message, barriers);
    transaction.commit();
}

std::optional<qint64> ChatCacheConnection::barrierOf(const QString &conversation,
                                                     Barriers &barriers)
{
    const auto known = barriers.constFind(conversation);
    if (known != barriers.constEnd())
        return *known;
    std::optional<qint64> barrier;
    SqliteStatement select = m_db->statement(kSelectBarrier);
    if (select.bind(1, conversation).next())
        barrier = select.integer(0);
    // Remembers a missing barrier too, so a conversation without one is also queried only once per
    // write.
    barriers.insert(conversation, barrier);
    return barrier;
}

// Needs an open transaction, since it reads the stored row and then replaces it. `barriers` must
// belong to that same transaction.
void ChatCacheConnection::store(const ImMessagePtr &message, Barriers &barriers)
{
    if (!ChatMessageCodec::canPersist(*message))
        return;
    const QString conversation = message->conversationKey.value();
    const QString &id = message->providerMessageId;
    {
        SqliteStatement tombstone = m_db->statement(kSelectTombstone);
        if (tombstone.bind(1, conversation).bind(2, id).next())
            return;
    }
    // The limit itself is included: with a barrier of 5000, a message at 5000 is dropped and one
    // at 5001 is kept. clearBefore() deletes by the same comparison.
    if (const std::optional<qint64> barrier = barrierOf(conversation, barriers);
        barrier && millisOf(message->sentAt) <= *barrier)
        return;
    ImMessagePtr merged = message;
    {
        // The stored copy goes in first and the incoming one second, and the last entry of the
        // result is written. If the stored row cannot be opened, the exception ends the whole
        // write rather than replacing it. The block ends the select before that row is rewritten.
        SqliteStatement stored = m_db->statement(kSelectStored);
        if (stored.bind(1, conversation).bind(2, id).next())
            merged = mergeImMessages({openRow(stored)}, {message}).constLast();
    }
    write(*merged);
}

void ChatCacheConnection::write(const ImMessage &message)
{
    const QString conversation = message.conversationKey.value();
    m_codec.encode(message, m_payloadText);
    // Ties the sealed body to its binding, conversation and id, so a row copied under another id
    // or conversation no longer opens.
    writeChatCacheAssociatedData(m_binding, conversation, message.providerMessageId,
                                 m_associatedDataText);
    const SealedBox box = AesGcm::seal(m_key, m_payloadText.bytes(), m_associatedDataText.bytes());
    // Replaces the row with the same conversation and id. The nonce and tag are stored beside the
    // ciphertext because openRow() needs all three.
    m_db->statement(kInsertMessage)
        .bind(1, conversation)
        .bind(2, message.providerMessageId)
        .bind(3, millisOf(message.sentAt))
        .bindBlob(4, box.ciphertext)
        .bindBlob(5, box.nonce)
        .bindBlob(6, box.tag)
        .bind(7, sendOrderOf(message))
        .run();
}

ImMessagePtr ChatCacheConnection::openRow(const SqliteStatement &row) const
{
    // SealedBox takes the nonce first while the table has the payload first, hence the named
    // columns. The associated data must be byte for byte what write() used, or opening fails.
    const SealedBox box{row.blob(kNonce), row.blob(kPayload), row.blob(kMac)};
    const QByteArray plaintext = AesGcm::open(
        m_key, box, chatCacheAssociatedData(m_binding, row.text(kConversation), row.text(kId)));
    return m_codec.decode(parseJson(plaintext));
}

QList<ImMessagePtr> ChatCacheConnection::read(const ImConversationKey &key,
                                              const ImMessagePtr &before, int limit)
{
    requireOffUiThread();
    // A limit of 0 becomes 1, and 500 becomes 200.
    const qint64 bounded = std::clamp(limit, 1, kMaxReadLimit);
    SqliteStatement select = m_db->statement(before ? kSelectBefore : kSelectNewest);
    select.bind(1, key.value());
    if (before) {
        // The cursor goes through the same conversions as a stored row, so the two compare
        // correctly, and `before` need not be in the cache itself. If it has no sequence, it
        // counts as last in its second, and the sequenced messages of that time come before it.
        const qint64 time = millisOf(before->sentAt);
        const qint64 sequence = sendOrderOf(*before);
        select.bind(2, time)
            .bind(3, time)
            .bind(4, sequence)
            .bind(5, sequence)
            .bind(6, before->providerMessageId)
            .bind(7, bounded);
    } else {
        select.bind(2, bounded);
    }
    QList<ImMessagePtr> newestFirst;
    while (select.next())
        newestFirst.append(openRow(select));
    // The query sorts newest first so that LIMIT keeps the newest rows; the reversal gives the
    // promised order.
    return QList<ImMessagePtr>(newestFirst.rbegin(), newestFirst.rend());
}

QList<ImGroupReadReceipt> ChatCacheConnection::receipts(const ImConversationKey &key)
{
    requireOffUiThread();
    const QString conversation = key.value();
    SqliteStatement select = m_db->statement(kSelectReceipts);
    // Bound twice: once for the receipts and once for the inner query on messages.
    select.bind(1, conversation).bind(2, conversation);
    QList<ImGroupReadReceipt> receipts;
    // Columns of "SELECT * FROM receipts": conversation, id, reads, unreads.
    while (select.next())
        receipts.append(
            ImGroupReadReceipt{key.targetId, select.text(1), select.integer(2), select.integer(3)});
    return receipts;
}

// The latest call wins, even with lower counts. A receipt is kept whether or not its message is
// cached, but receipts() returns it only once the message is among the newest 200. The single
// statement needs no explicit transaction.
void ChatCacheConnection::groupReceipt(const ImGroupReadReceipt &receipt)
{
    requireOffUiThread();
    if (receipt.readCount < 0 || receipt.unreadCount < 0)
        return;
    const ImConversationKey key{ImConversationKind::group, receipt.groupId};
    m_db->statement(kInsertReceipt)
        .bind(1, key.value())
        .bind(2, receipt.providerMessageId)
        .bind(3, receipt.readCount)
        .bind(4, receipt.unreadCount)
        .run();
}

void ChatCacheConnection::recall(const QString &messageId,
                                 const std::optional<ImConversationKey> &key)
{
    requireOffUiThread();
    SqliteConnection::Transaction transaction(*m_db);
    // Collected in full before anything is stored, so the select is closed when store() rewrites
    // the same table.
    QList<ImMessagePtr> found;
    QSet<QString> conversations;
    {
        SqliteStatement select = m_db->statement(key ? kSelectByIdIn : kSelectById);
        select.bind(1, messageId);
        if (key)
            select.bind(2, key->value());
        while (select.next()) {
            conversations.insert(select.text(kConversation));
            found.append(openRow(select));
        }
    }
    // The same id in two conversations, and no key to tell them apart: a
    // recall must never reach a message of an unrelated conversation.
    if (!key && conversations.size() > 1)
        return;
    Barriers barriers;
    for (const ImMessagePtr &message : std::as_const(found))
        store(asRecalled(message), barriers);
    // The message may still arrive after its recall; the tombstone makes store() skip it then.
    // Without a key there is no conversation to file it under, and nothing is written.
    if (found.isEmpty() && key)
        tombstone(key->value(), messageId);
    transaction.commit();
}

void ChatCacheConnection::hideMessage(const ImConversationKey &key, const QString &messageId)
{
    requireOffUiThread();
    SqliteConnection::Transaction transaction(*m_db);
    tombstone(key.value(), messageId);
    transaction.commit();
}

// Both statements belong in one transaction: a tombstone alone would leave the row readable, and a
// deletion alone would let the message be stored again. Repeating the call changes nothing.
void ChatCacheConnection::tombstone(const QString &conversation, const QString &messageId)
{
    m_db->statement(kInsertTombstone).bind(1, conversation).bind(2, messageId).run();
    m_db->statement(kDeleteMessage).bind(1, conversation).bind(2, messageId).run();
}

void ChatCacheConnection::peerRead(const QString &peerImUserId, const QDateTime &readAt)
{
    requireOffUiThread();
    const QString conversation = ImConversationKey{ImConversationKind::c2c, peerImUserId}.value();
    const qint64 upTo = millisOf(readAt);
    SqliteConnection::Transaction transaction(*m_db);
    Barriers barriers;
    // Time and id of the last row read; empty before the first batch.
    std::optional<std::pair<qint64, QString>> cursor;
    for (;;) {
        QList<ImMessagePtr> changed;
        int rows = 0;
        {
            SqliteStatement select =
                m_db->statement(cursor ? kSelectReadUpToBefore : kSelectReadUpTo);
            select.bind(1, conversation).bind(2, upTo);
            if (cursor)
                select.bind(3, cursor->first)
                    .bind(4, cursor->first)
                    .bind(5, cursor->second)
                    .bind(6, kPeerReadBatch);
            else
                select.bind(3, kPeerReadBatch);
            while (select.next()) {
                ++rows;
                // Moves on for every row, including those that need no change, so the next batch
                // starts after the last row read and the loop always advances.
                cursor.emplace(select.integer(kTime), select.text(kId));
                const ImMessagePtr message = openRow(select);
                // Covers both an unknown read state and a known false.
                if (message->mine && message->peerRead != true)
                    changed.append(withPeerRead(message, true));
            }
        }
        // Runs after the select is closed, and in the transaction that spans all batches, so a
        // failure in a late batch leaves the earlier ones uncommitted too.
        for (const ImMessagePtr &message : std::as_const(changed))
            store(message, barriers);
        // A short batch is the last one: 450 rows are read as 200, 200 and 50. With exactly 400, a
        // third batch finds no rows and ends the loop.
        if (rows < kPeerReadBatch)
            break;
    }
    transaction.commit();
}

// Call it in the transaction that deletes the messages, so that barrier and deletion take effect
// together.
void ChatCacheConnection::raiseBarrier(const QString &conversation, qint64 atMillis)
{
    m_db->statement(kUpsertBarrier).bind(1, conversation).bind(2, atMillis).run();
}

void ChatCacheConnection::clear(const ImConversationKey &key, const QDateTime &at)
{
    requireOffUiThread();
    const QString conversation = key.value();
    SqliteConnection::Transaction transaction(*m_db);
    // Without the barrier, cleared messages would be cached again as soon as they were put once
    // more. The deletion below also takes messages later than `at`; those can be stored again,
    // since the barrier does not cover them.
    raiseBarrier(conversation, millisOf(at));
    m_db->statement(kDeleteConversation).bind(1, conversation).run();
    m_db->statement(kDeleteTombstones).bind(1, conversation).run();
    m_db->statement(kDeleteReceipts).bind(1, conversation).run();
    transaction.commit();
}

void ChatCacheConnection::clearBefore(const ImConversationKey &key, const QDateTime &at)
{
    requireOffUiThread();
    const QString conversation = key.value();
    const qint64 atMillis = millisOf(at);
    SqliteConnection::Transaction transaction(*m_db);
    raiseBarrier(conversation, atMillis);
    // Tombstones and receipts stay, unlike in clear(), because the conversation goes on with its
    // later messages.
    m_db->statement(kDeleteUpTo).bind(1, conversation).bind(2, atMillis).run();
    transaction.commit();
}

} // namespace orvat
