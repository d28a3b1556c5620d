/*
 * Kills a separate writer process in the middle of a SQLite transaction, then checks that the file
 * keeps the earlier commit and nothing of the later one. The test waits for the writer to say
 * "writing", kills it, and inspects the file twice: with plain SQL, then through the cache under
 * the same key.
 */
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/services/chat_cache/sqlite_connection.h"
#include "chat_cache_messages.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/sha256.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(ChatCacheCrashTest, AWriteKilledHalfwayLeavesTheDatabaseAsItWas)
{
    QTemporaryDir root;
    const QString binding = Sha256::hexOfUtf8(u"crash");
    const QByteArray key = AesGcm::generateKey();

    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + "/chat_cache_crash_writer",
                 {root.path(), binding, Base64::encode(key)});
    ASSERT_TRUE(writer.waitForStarted());
    // Waits on the writer's output (it stops itself), not on a clock.
    QByteArray said;
    // Ends on either word, when the writer exits, or after 60 seconds without output. "finished"
    // means that the writer ran past its stopping point, and the assertion below then fails.
    while (!said.contains("writing") && !said.contains("finished") &&
           writer.state() == QProcess::Running && writer.waitForReadyRead(60'000))
        said += writer.readAllStandardOutput();
    ASSERT_TRUE(said.contains("writing")) << said.constData();
    writer.kill();
    writer.waitForFinished();

    NativeChatCacheFiles files(root.path());
    const QString path = files.bindingDirectory(binding) + "/messages.sqlite";
    {
        // The inner scope closes this connection and its statements before the cache opens the
        // same file.
        auto raw = SqliteConnection::open(path);
        SqliteStatement check = raw->statement("PRAGMA integrity_check");
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.text(0), QStringLiteral("ok"));
        SqliteStatement count = raw->statement("SELECT COUNT(*) FROM messages");
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.integer(0), 100) << "the killed write left nothing behind";
    }

    const auto db = runTask(files.open(binding, key));
    // The limit of 200 is above the 100 committed messages, so leftovers of the killed write would
    // show.
    const QList<ImMessagePtr> read = runTask(db->read(c2cKey("im_peer"), nullptr, 200));
    ASSERT_EQ(read.size(), 100);
    EXPECT_EQ(read.last()->text, QStringLiteral("已提交"));
    runTask(db->put({cachedText(c2cKey("im_peer"), "after", 999'999)}));
    EXPECT_EQ(runTask(db->read(c2cKey("im_peer"), nullptr, 1)).first()->providerMessageId,
              QStringLiteral("after"));
    runTask(db->close());
}

} // namespace
