#pragma once

#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"
#include "chat_json_text.h"
#include "chat_message_codec.h"
#include "sqlite_connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// The chat cache database of one binding as its worker thread sees it: the
// SQLite connection, the binding and its key, and every operation in plain
// synchronous form. Each write is one transaction. Every method refuses to
// run on the UI thread (std::logic_error), so a slip shows at once.
class ChatCacheConnection
{
public:
    // Opens (creating) `path`, creates the schema or checks its version and
    // namespace, then turns on secure_delete. Fails with ChatCacheStateError
    // ("Unsupported chat cache migration", "Chat cache namespace mismatch")
    // or ChatCacheStorageError.
    static std::unique_ptr<ChatCacheConnection> open(const QString &path, const QString &binding,
                                                     const QByteArray &key, ChatMessageCodec codec);

    // Stores every storable message: never over a tombstone or at or before
    // the conversation's clear barrier, merged with the stored copy, so a
    // stored recall or a known read state is never lost.
    void put(const QList<ImMessagePtr> &messages);
    // The newest messages before `before` (all when null), oldest first;
    // `limit` is clamped to 1..200. A row that fails to open fails the read.
    QList<ImMessagePtr> read(const ImConversationKey &key, const ImMessagePtr &before, int limit);
    // The stored counts of the newest 200 cached messages of a group.
    QList<ImGroupReadReceipt> receipts(const ImConversationKey &key);
    // Negative counts are ignored.
    void groupReceipt(const ImGroupReadReceipt &receipt);
    // Stores recalled copies of the message; with a key, one never cached is
    // tombstoned instead. Without a key it acts only where exactly one
    // conversation holds that id.
    void recall(const QString &messageId, const std::optional<ImConversationKey> &key);
    // Tombstone and delete: the message is never stored again.
    void hideMessage(const ImConversationKey &key, const QString &messageId);
    // Marks the own one-to-one messages up to `readAt` read, rewriting only
    // those that change, a bounded batch of rows at a time.
    void peerRead(const QString &peerImUserId, const QDateTime &readAt);
    // Raises the barrier to `at` and wipes the conversation.
    void clear(const ImConversationKey &key, const QDateTime &at);
    // Raises the barrier to `at` and deletes the messages up to it.
    void clearBefore(const ImConversationKey &key, const QDateTime &at);

    // Rows read per step of peerRead.
    static constexpr int kPeerReadBatch = 200;

private:
    ChatCacheConnection(std::unique_ptr<SqliteConnection> db, QString binding, QByteArray key,
                        ChatMessageCodec codec);

    void migrate();
    // The clear barriers read so far in one write, by conversation; they
    // cannot move while its transaction is open.
    using Barriers = QHash<QString, std::optional<qint64>>;
    void store(const ImMessagePtr &message, Barriers &barriers);
    std::optional<qint64> barrierOf(const QString &conversation, Barriers &barriers);
    void write(const ImMessage &message);
    void raiseBarrier(const QString &conversation, qint64 atMillis);
    void tombstone(const QString &conversation, const QString &messageId);
    ImMessagePtr openRow(const SqliteStatement &row) const;

    std::unique_ptr<SqliteConnection> m_db;
    QString m_binding;
    QByteArray m_key;
    ChatMessageCodec m_codec;
    // Reused by every write, so a batch does not allocate per message.
    ChatJsonText m_payloadText;
    ChatJsonText m_associatedDataText;
};

} // namespace orvat
