/*
 * Exercises the encrypted chat cache through its asynchronous interface and, beside it, through
 * plain SQLite connections to the same file. The fixture opens a database in a temporary folder
 * with a fresh key, and runTask waits for each operation to finish. Tests either write through the
 * cache and inspect the raw rows, or change the raw rows and see whether the cache refuses them. A
 * test that closes db itself has to reset the pointer as well, because TearDown closes whatever is
 * still there.
 */
#include "app/models/im/im_message_list.h"
#include "app/services/chat_cache/chat_cache_connection.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/chat_cache_errors.h"
#include "app/services/chat_cache/chat_json_text.h"
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/services/chat_cache/sqlite_connection.h"
#include "chat_cache_messages.h"
#include "chat_message_tree_encoder.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/crypto_exception.h"
#include "framework/crypto/sha256.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Gives 64 lowercase hex digits, the form of binding that files.open accepts;
// ABadBindingTouchesNoFile shows the forms it turns down.
QString bindingNamed(const char *seed)
{
    return Sha256::hexOfUtf8(QString::fromLatin1(seed));
}

class ChatCacheDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        db = runTask(files.open(binding, key));
    }
    void TearDown() override
    {
        // Null when SetUp stopped at its assertion, or when a test closed the database and reset
        // the pointer.
        if (db)
            runTask(db->close());
    }

    QString databasePath(const QString &b) const
    {
        return files.bindingDirectory(b) + QStringLiteral("/messages.sqlite");
    }

    // A second, plain connection to the file, as an attacker or a test would use it.
    std::unique_ptr<SqliteConnection> raw(const QString &b) const
    {
        return SqliteConnection::open(databasePath(b));
    }

    // Returns the first column of the first row, or -1 when there is no row, so that an empty
    // result cannot pass for a count of zero. It opens a connection of its own and therefore sees
    // only what the cache has committed.
    qint64 countRows(const char *sql)
    {
        auto connection = raw(binding);
        SqliteStatement statement = connection->statement(sql);
        return statement.next() ? statement.integer(0) : -1;
    }

    // The default of 200 is also the most that one read returns, so a larger conversation has to
    // be read in pages.
    QList<ImMessagePtr> readAll(const ImConversationKey &k, int limit = 200)
    {
        return runTask(db->read(k, nullptr, limit));
    }

    // Declared before files, which takes its path: members are built in this order and destroyed
    // in reverse, so the folder outlives both files and db.
    QTemporaryDir root;
    NativeChatCacheFiles files{root.path()};
    QString binding = bindingNamed("binding-a");
    QByteArray key = AesGcm::generateKey();
    std::shared_ptr<ChatCacheDatabase> db;
    const ImConversationKey peer = c2cKey(QStringLiteral("im_peer"));
    const ImConversationKey team = groupKey(QStringLiteral("@TGS#team"));
};

TEST_F(ChatCacheDatabaseTest, CreatesTheSchemaAsWrittenInAPrivateFolder)
{
    auto connection = raw(binding);
    QStringList schema;
    {
        // The indexes that SQLite makes by itself for the primary keys have no sql text and are
        // left out. Ordering by rowid lists the statements in the order of creation, and since
        // their text is compared, even a change of spacing in the schema fails the test.
        SqliteStatement statement =
            connection->statement("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                                  "ORDER BY rowid");
        while (statement.next())
            schema.append(statement.text(0));
    }
    EXPECT_EQ(schema,
              (QStringList{
                  "CREATE TABLE cache_meta (namespace TEXT NOT NULL)",
                  "CREATE TABLE messages (conversation TEXT NOT NULL, id TEXT NOT NULL, time "
                  "INTEGER NOT NULL, payload BLOB NOT NULL, nonce BLOB NOT NULL, mac BLOB NOT "
                  "NULL, seq INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(conversation,id))",
                  "CREATE INDEX send_order ON messages(conversation,time,seq,id)",
                  "CREATE TABLE tombstones (conversation TEXT NOT NULL, id TEXT NOT NULL, PRIMARY "
                  "KEY(conversation,id))",
                  "CREATE TABLE receipts (conversation TEXT NOT NULL, id TEXT NOT NULL, reads "
                  "INTEGER NOT NULL, unreads INTEGER NOT NULL, PRIMARY KEY(conversation,id))",
                  "CREATE TABLE clear_barriers (conversation TEXT PRIMARY KEY, time INTEGER NOT "
                  "NULL)"}));
    SqliteStatement meta = connection->statement("SELECT namespace FROM cache_meta");
    ASSERT_TRUE(meta.next());
    EXPECT_EQ(meta.text(0), binding);

    // Owner, group and other bits (Qt's "user" bits describe this process).
    const auto modeOf = [](const QString &path) {
        return int(QFileInfo(path).permissions()) & 0x7077;
    };
    // In Qt's bits this is 0x6000. The folders add the owner's execute bit, which is needed to
    // enter them, and come to 0x7000. Any group or other bit left by the mask makes the comparison
    // fail.
    const int privateOnly = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(modeOf(root.filePath("chat_read_v1")), privateOnly | int(QFileDevice::ExeOwner));
    EXPECT_EQ(modeOf(files.bindingDirectory(binding)), privateOnly | int(QFileDevice::ExeOwner));
    EXPECT_EQ(modeOf(databasePath(binding)), privateOnly);
}

TEST_F(ChatCacheDatabaseTest, StoresSealedRowsAndReadsThemBack)
{
    runTask(db->put({cachedText(peer, "m1", 1000, "第一条"), cachedText(peer, "m2", 2000)}));
    const QList<ImMessagePtr> read = readAll(peer);
    ASSERT_EQ(idsOf(read), (QStringList{"m1", "m2"}));
    EXPECT_EQ(read.first()->text, QStringLiteral("第一条"));

    auto connection = raw(binding);
    // SELECT * follows the column order of the schema: 0 is the conversation, 2 the time, 3 the
    // payload, 4 the nonce and 5 the mac. Conversation and time stay readable because queries and
    // the index need them; the text is only in the sealed payload.
    SqliteStatement row = connection->statement("SELECT * FROM messages WHERE id='m1'");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), QStringLiteral("c2c:im_peer"));
    EXPECT_EQ(row.integer(2), 1000);
    EXPECT_EQ(row.blob(4).size(), 12);
    EXPECT_EQ(row.blob(5).size(), 16);
    EXPECT_FALSE(row.blob(3).contains(QStringLiteral("第一条").toUtf8())) << "stored in the clear";
}

TEST_F(ChatCacheDatabaseTest, NothingIsStoredAtOrBeforeTheClearBarrier)
{
    runTask(db->clearBefore(peer, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC)));
    // The barrier is inclusive: 5000 itself is dropped and 5001 is the first time that is kept.
    // The put still succeeds as a whole, without an error for the dropped messages.
    runTask(db->put({cachedText(peer, "equal", 5000), cachedText(peer, "after", 5001),
                     cachedText(peer, "before", 4000)}));
    EXPECT_EQ(idsOf(readAll(peer)), QStringList{"after"});

    // The barrier never moves back.
    runTask(db->clearBefore(peer, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)));
    // 4500 lies between the two barriers, so it would be stored if the second call had lowered the
    // first.
    runTask(db->put({cachedText(peer, "late", 4500)}));
    EXPECT_EQ(idsOf(readAll(peer)), QStringList{"after"});
}

TEST_F(ChatCacheDatabaseTest, ARecallOfAnUncachedMessageLeavesATombstone)
{
    // The recall comes before its message, as can happen when events arrive out of order. The
    // tombstone it leaves makes the later put drop the message.
    runTask(db->recall(QStringLiteral("m9"), peer));
    runTask(db->put({cachedText(peer, "m9", 1000)}));
    EXPECT_TRUE(readAll(peer).isEmpty());
    // Only in that conversation.
    runTask(db->put({cachedText(team, "m9", 1000)}));
    EXPECT_EQ(idsOf(readAll(team)), QStringList{"m9"});
}

TEST_F(ChatCacheDatabaseTest, RecallsKeepTheRecalledCopy)
{
    runTask(db->put({cachedText(peer, "m1", 1000)}));
    runTask(db->recall(QStringLiteral("m1"), peer));
    // Storing the original again must not bring its text back: the recalled state wins over a
    // normal copy that comes later.
    runTask(db->put({cachedText(peer, "m1", 1000, "原文")}));
    const QList<ImMessagePtr> read = readAll(peer);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first()->visibility, ImMessageVisibility::recalled);
    EXPECT_EQ(read.first()->text, QStringLiteral("消息已撤回"));
}

TEST_F(ChatCacheDatabaseTest, ARecallWithoutConversationTouchesOnlyAnUnambiguousMessage)
{
    // "shared" is stored under the same id in both conversations, so a recall that names no
    // conversation cannot tell which one is meant and changes neither.
    runTask(db->put({cachedText(peer, "only", 1000), cachedText(peer, "shared", 2000),
                     cachedText(team, "shared", 2000)}));
    runTask(db->recall(QStringLiteral("only"), std::nullopt));
    runTask(db->recall(QStringLiteral("shared"), std::nullopt));

    const QList<ImMessagePtr> inPeer = readAll(peer);
    ASSERT_EQ(inPeer.size(), 2);
    // Reads return the oldest first, so index 0 is "only" at 1000 and index 1 is "shared" at 2000.
    EXPECT_EQ(inPeer[0]->visibility, ImMessageVisibility::recalled);
    EXPECT_EQ(inPeer[1]->visibility, ImMessageVisibility::normal);
    EXPECT_EQ(readAll(team).first()->visibility, ImMessageVisibility::normal);
    // No conversation, no tombstone.
    runTask(db->recall(QStringLiteral("unknown"), std::nullopt));
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM tombstones"), 0);
}

TEST_F(ChatCacheDatabaseTest, OwnMessagesAreStoredOnceSent)
{
    // A message still being sent is skipped without an error, and it leaves nothing behind that
    // would block the same id once its state is sent.
    runTask(db->put({ownText(peer, "m1", 1000, ImMessageDeliveryState::sending)}));
    EXPECT_TRUE(readAll(peer).isEmpty());
    runTask(db->put({ownText(peer, "m1", 1000, ImMessageDeliveryState::sent)}));
    EXPECT_EQ(idsOf(readAll(peer)), QStringList{"m1"});
}

TEST_F(ChatCacheDatabaseTest, RowsOpenOnlyWhereTheyWereWritten)
{
    runTask(db->put({cachedText(peer, "m1", 1000)}));
    {
        // Moved to another conversation by someone with the file.
        auto connection = raw(binding);
        // The conversation is part of the associated data that the row was sealed with. Changing
        // the column leaves a valid SQL row whose tag no longer matches, so the read fails instead
        // of showing the message in the wrong chat.
        connection->exec("UPDATE messages SET conversation='c2c:im_other'");
    }
    const auto moved = thrownBy<CryptoException>(db->read(c2cKey("im_other"), nullptr, 10));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->error(), CryptoError::AuthenticationFailed);

    // Copied into the database of another binding, under the same key.
    const QString other = bindingNamed("binding-b");
    // Opened with the same key on purpose, so that a wrong key cannot be the cause of the failure
    // below.
    auto otherDb = runTask(files.open(other, key));
    runTask(otherDb->put({cachedText(peer, "seed", 1)}));
    {
        auto connection = raw(other);
        // Attaching the first file lets a single statement copy the sealed row across. The
        // conversation stays the same, while the binding and the id differ from those it was
        // sealed with.
        connection->exec(("ATTACH DATABASE '" + databasePath(binding) + "' AS a").toUtf8());
        connection->exec("INSERT INTO messages SELECT 'c2c:im_peer', 'copied', time, payload, "
                         "nonce, mac, seq FROM a.messages");
    }
    EXPECT_THROW(runTask(otherDb->read(peer, nullptr, 10)), CryptoException);
    runTask(otherDb->close());
}

TEST_F(ChatCacheDatabaseTest, AStoredTimeBeyondTheImModelsRangeIsRefusedBeforeAnyMerge)
{
    // A row sealed with the cache's own key: a blank id and a send time of
    // 10^17 ms, which a merge would turn into microseconds past 64 bits.
    ImMessage planted = *cachedText(peer, " ", 1000);
    // In microseconds this is 10^20, while a signed 64-bit number ends near 9.2 × 10^18.
    planted.sentAt = QDateTime::fromMSecsSinceEpoch(100'000'000'000'000'000, Qt::UTC);
    const QByteArray payload = toJsonBytes(treeEncodedChatMessage(planted));
    ChatJsonText associatedData;
    // Has to match what the cache builds for this row from binding, conversation and id. Otherwise
    // opening the row would fail with a CryptoException, and the check of the time would never be
    // reached.
    writeChatCacheAssociatedData(binding, peer.value(), planted.providerMessageId, associatedData);
    const SealedBox box = AesGcm::seal(key, payload, associatedData.bytes());
    {
        auto connection = raw(binding);
        // The time column says 1000 and only the sealed payload holds the huge value, so the cache
        // has to check the time after decrypting; the column alone looks normal.
        connection->statement("INSERT INTO messages VALUES (?,?,?,?,?,?,0)")
            .bind(1, peer.value())
            .bind(2, planted.providerMessageId)
            .bind(3, 1000)
            .bindBlob(4, box.ciphertext)
            .bindBlob(5, box.nonce)
            .bindBlob(6, box.tag)
            .run();
    }

    // The same conversation and blank id make this put meet the planted row, and the stored time
    // must be refused before the two are merged.
    const auto merged = thrownBy<ChatCacheFormatError>(db->put({cachedText(peer, " ", 1000)}));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->message(), QStringLiteral("Invalid chat cache payload"));
    const auto read = thrownBy<ChatCacheFormatError>(db->read(peer, nullptr, 10));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->message(), QStringLiteral("Invalid chat cache payload"));
}

TEST_F(ChatCacheDatabaseTest, ReadsPageNewestFirstWithinBounds)
{
    QList<ImMessagePtr> many;
    for (int i = 0; i < 250; ++i)
        many.append(cachedText(peer, QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')),
                               1000 + i / 2)); // pairs share a time: ordered by id
    runTask(db->put(many));

    // Limits are brought into the range 1 to 200: 0 gives one message and 500 gives 200.
    EXPECT_EQ(idsOf(runTask(db->read(peer, nullptr, 0))), QStringList{"m249"});
    EXPECT_EQ(runTask(db->read(peer, nullptr, 500)).size(), 200);
    const QList<ImMessagePtr> newest = runTask(db->read(peer, nullptr, 3));
    EXPECT_EQ(idsOf(newest), (QStringList{"m247", "m248", "m249"}));
    // The cursor m247 shares the time 1123 with m246. A page cut by time alone would either skip
    // m246 or repeat m247, so the id has to take part in the comparison.
    const QList<ImMessagePtr> older = runTask(db->read(peer, newest.first(), 3));
    EXPECT_EQ(idsOf(older), (QStringList{"m244", "m245", "m246"}));
}

TEST_F(ChatCacheDatabaseTest, OneSecondsMessagesPageBackInSendOrderOnce)
{
    // Ids that sort against the send order, as random ids may.
    QList<ImMessagePtr> sent;
    for (int i = 0; i < 250; ++i) {
        // The ids run from z999 down to z750 while the sequence rises from 1 to 250. With one time
        // for all, ordering by id would turn the conversation round; only the sequence gives the
        // send order.
        ImMessage m = *cachedText(peer, QStringLiteral("z%1").arg(999 - i), 7000,
                                  QStringLiteral("第%1条").arg(i));
        m.sequence = i + 1;
        sent.append(makeImMessage(std::move(m)));
    }
    runTask(db->put(sent));

    QList<ImMessagePtr> shown = runTask(db->read(peer, nullptr, 30));
    EXPECT_EQ(idsOf(shown), idsOf(sent.mid(220)));
    // A bound against paging forever. After the first 30 messages 220 remain, which take eight
    // pages, and the ninth read comes back empty.
    for (int pages = 0; pages < 20; ++pages) {
        const QList<ImMessagePtr> older = runTask(db->read(peer, shown.first(), 30));
        if (older.isEmpty())
            break;
        // The next page is the 30 messages just before those shown. With 240 shown, 250 - 240 - 30
        // is negative, so the start becomes 0 and the length 10, which is the short last page.
        EXPECT_EQ(idsOf(older), idsOf(sent.mid(std::max<qsizetype>(0, 250 - shown.size() - 30),
                                               std::min<qsizetype>(30, 250 - shown.size()))));
        shown = mergeImMessages(shown, older);
    }
    EXPECT_EQ(idsOf(shown), idsOf(sent));
}

TEST_F(ChatCacheDatabaseTest, AFirstLayoutCacheIsEmptiedOfMessagesAndKeepsItsBarriers)
{
    runTask(db->put({cachedText(peer, "m1", 1000)}));
    runTask(db->clearBefore(team, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC)));
    // Closed and reset before the layout is changed by hand, so that the cache holds no connection
    // to the file and the open below takes the upgrade path.
    runTask(db->close());
    db.reset();
    {
        auto connection = raw(binding);
        // The index has to go first, because SQLite refuses to drop a column that an index uses.
        connection->exec("DROP INDEX send_order");
        connection->exec("ALTER TABLE messages DROP COLUMN seq");
        connection->exec("CREATE INDEX timeline ON messages(conversation,time,id)");
        connection->exec("PRAGMA user_version = 1");
    }
    db = runTask(files.open(binding, key));
    EXPECT_TRUE(readAll(peer).isEmpty());
    // "early" at 4000 lies before the team barrier of 5000, which was set under the old layout.
    // That it is dropped shows that the barrier outlived the upgrade; "m2" shows that the emptied
    // table takes new rows.
    runTask(db->put({cachedText(team, "early", 4000), cachedText(peer, "m2", 2000)}));
    EXPECT_TRUE(readAll(team).isEmpty());
    EXPECT_EQ(idsOf(readAll(peer)), QStringList{"m2"});
    EXPECT_EQ(countRows("PRAGMA user_version"), 2);
}

TEST_F(ChatCacheDatabaseTest, PeerReadRewritesOnlyTheOwnMessagesItChanges)
{
    QList<ImMessagePtr> messages;
    // More than one batch of rows, own and received mixed, one already read.
    for (int i = 0; i < 450; ++i) {
        const QString id = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
        // Two of every three messages are own, 300 of the 450. Up to time 1400 there are 401
        // messages, 134 of them received, which leaves 267 rows to change.
        messages.append(i % 3 == 0 ? cachedText(peer, id, 1000 + i) : ownText(peer, id, 1000 + i));
    }
    ImMessage alreadyRead = *ownText(peer, "read-before", 1100);
    alreadyRead.peerRead = true;
    messages.append(makeImMessage(alreadyRead));
    // Old enough to fall under the receipt but in another conversation, so it must stay as it is.
    messages.append(ownText(team, "group-own", 1000));
    runTask(db->put(messages));

    // Sealing a row again gives it a new nonce, so comparing the nonces before and after tells
    // which rows were rewritten, even where the content would look the same. The ids are unique
    // across both conversations here, so they can serve as keys.
    const auto nonces = [&] {
        QHash<QString, QByteArray> byId;
        auto connection = raw(binding);
        SqliteStatement statement = connection->statement("SELECT id, nonce FROM messages");
        while (statement.next())
            byId.insert(statement.text(0), statement.blob(1));
        return byId;
    };
    const QHash<QString, QByteArray> before = nonces();
    runTask(db->peerRead(QStringLiteral("im_peer"), QDateTime::fromMSecsSinceEpoch(1400, Qt::UTC)));
    const QHash<QString, QByteArray> after = nonces();

    int rewritten = 0;
    for (const ImMessagePtr &message : messages) {
        const QString &id = message->providerMessageId;
        // A row changes only if it is own, in this conversation, not later than 1400 and not yet
        // read. "read-before" fails the last condition and must keep its nonce.
        const bool changes = message->mine && message->conversationKey == peer &&
                             message->sentAt.toMSecsSinceEpoch() <= 1400 &&
                             message->peerRead != true;
        EXPECT_EQ(before.value(id) != after.value(id), changes) << qPrintable(id);
        rewritten += changes ? 1 : 0;
    }
    // Guards the test itself: if the batch size grew to 267 or more, a single batch would cover
    // all the changes and the step from one batch to the next would go untested.
    EXPECT_GT(rewritten, ChatCacheConnection::kPeerReadBatch) << "more than one batch changes";

    QList<ImMessagePtr> stored;
    ImMessagePtr cursor;
    for (;;) {
        const QList<ImMessagePtr> page = runTask(db->read(peer, cursor, 200));
        if (page.isEmpty())
            break;
        // Each page is older than the ones before it, so it goes in front, and its first message
        // is the cursor for the next read.
        stored = page + stored;
        cursor = page.first();
    }
    // The 450 messages of the loop and "read-before"; "group-own" belongs to the other
    // conversation.
    ASSERT_EQ(stored.size(), 451);
    for (const ImMessagePtr &message : stored) {
        const bool expectRead = message->mine && message->sentAt.toMSecsSinceEpoch() <= 1400;
        EXPECT_EQ(message->peerRead == true, expectRead) << qPrintable(message->providerMessageId);
    }
}

TEST_F(ChatCacheDatabaseTest, GroupReceiptsCoverTheNewestMessages)
{
    QList<ImMessagePtr> messages;
    // 201 messages, one more than receipts looks back over: g001 to g200 are the newest 200, and
    // g000 falls outside.
    for (int i = 0; i < 201; ++i)
        messages.append(
            cachedText(team, QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0')), 1000 + i));
    runTask(db->put(messages));
    runTask(db->groupReceipt({"@TGS#team", "g000", 1, 2})); // the 201st newest: not reported
    runTask(db->groupReceipt({"@TGS#team", "g200", 3, 4}));
    runTask(db->groupReceipt({"@TGS#team", "g199", -1, 4})); // ignored
    EXPECT_EQ(runTask(db->receipts(team)),
              (QList<ImGroupReadReceipt>{{"@TGS#team", "g200", 3, 4}}));
}

TEST_F(ChatCacheDatabaseTest, ClearWipesTheConversationOnly)
{
    runTask(db->put({cachedText(team, "g1", 1000), cachedText(peer, "m1", 1000)}));
    runTask(db->groupReceipt({"@TGS#team", "g1", 1, 1}));
    runTask(db->hideMessage(team, "g2"));
    runTask(db->clear(team, QDateTime::fromMSecsSinceEpoch(3000, Qt::UTC)));

    EXPECT_TRUE(readAll(team).isEmpty());
    // The counts cover whole tables, which is enough here because the team conversation alone was
    // given a receipt and a hidden message.
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM tombstones"), 0);
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM receipts"), 0);
    EXPECT_EQ(idsOf(readAll(peer)), QStringList{"m1"});
    // clear also leaves a barrier at its time: g3 at exactly 3000 is dropped and g4 at 3001 is
    // stored.
    runTask(db->put({cachedText(team, "g3", 3000), cachedText(team, "g4", 3001)}));
    EXPECT_EQ(idsOf(readAll(team)), QStringList{"g4"});
}

TEST_F(ChatCacheDatabaseTest, OpeningRefusesAnotherNamespaceOrSchema)
{
    runTask(db->close());
    db.reset();
    // The same file reopened for another binding.
    const QString other = bindingNamed("binding-b");
    QDir().mkpath(files.bindingDirectory(other));
    // The copy still carries the first binding in its cache_meta table, and files.open has to
    // compare that with the binding it was asked for.
    QFile::copy(databasePath(binding), databasePath(other));
    EXPECT_EQ(thrownBy<ChatCacheStateError>(files.open(other, key))->message(),
              "Chat cache namespace mismatch");

    // One above version 2, which the cache writes. The temporary connection closes at the end of
    // this statement, before the file is opened again.
    raw(binding)->exec("PRAGMA user_version = 3");
    EXPECT_EQ(thrownBy<ChatCacheStateError>(files.open(binding, key))->message(),
              "Unsupported chat cache migration");
}

TEST_F(ChatCacheDatabaseTest, ABadBindingTouchesNoFile)
{
    // With the root folder gone, a call that created as much as a directory before checking the
    // binding would be caught by the last line.
    QDir(root.path()).removeRecursively();
    // A path that climbs out of the folder, uppercase digits, a trailing newline, which a pattern
    // ending in $ can let through, and 63 digits instead of 64.
    for (const QString &bad :
         {QStringLiteral("../x"), binding.toUpper(), binding + "\n", binding.left(63)}) {
        EXPECT_EQ(thrownBy<ChatCacheFormatError>(files.open(bad, key))->message(),
                  "Invalid chat cache namespace");
        // remove needs the same check as open, since it deletes the folder that the binding names.
        EXPECT_THROW(runTask(files.remove(bad)), ChatCacheFormatError);
    }
    EXPECT_FALSE(QFileInfo::exists(root.path()));
}

TEST_F(ChatCacheDatabaseTest, RemovingABindingDeletesItsFolder)
{
    runTask(db->close());
    db.reset();
    runTask(files.remove(binding));
    EXPECT_FALSE(QFileInfo::exists(files.bindingDirectory(binding)));
    EXPECT_NO_THROW(runTask(files.remove(binding))) << "a missing folder is fine";
}

TEST(ChatCacheConnectionTest, RefusesToRunOnTheUiThread)
{
    QTemporaryDir dir;
    // Called directly and not through files.open, so it runs on the test's own main thread. It
    // must throw before SQLite creates the file, which the last check confirms.
    EXPECT_THROW(ChatCacheConnection::open(dir.filePath("x.sqlite"), bindingNamed("a"),
                                           AesGcm::generateKey(), ChatMessageCodec()),
                 std::logic_error);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.sqlite")));
}

} // namespace
