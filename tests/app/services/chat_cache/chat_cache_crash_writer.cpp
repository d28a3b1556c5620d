// A process that writes to a chat cache database and stops in the middle of a
// transaction, so a test can kill it there:
//
//   chat_cache_crash_writer <cache root> <binding> <key, Base64>
//
// It stores 100 messages in one committed write, then starts a write of 4000
// large messages; after 3000 of them are in (SQLite has spilled pages to the
// file by then) it prints "writing" and waits to be killed.
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "chat_cache_messages.h"
#include "framework/crypto/base64.h"

#include <QCoreApplication>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace orvat;

namespace {

constexpr int kCommitted = 100;
constexpr int kStopAfter = kCommitted + 3000;
int g_inserts = 0;

void countInsert(void *, int operation, const char *, const char *table, sqlite3_int64)
{
    if (operation != SQLITE_INSERT || qstrcmp(table, "messages") != 0)
        return;
    if (++g_inserts == kStopAfter) {
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
}

int watchInserts(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_update_hook(db, countInsert, nullptr);
    return SQLITE_OK;
}

QList<ImMessagePtr> batch(int from, int count, const QString &text)
{
    QList<ImMessagePtr> messages;
    for (int i = from; i < from + count; ++i)
        messages.append(test::cachedText(test::c2cKey(QStringLiteral("im_peer")),
                                         QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')),
                                         1000 + i, text));
    return messages;
}

QCoro::Task<> write(QString root, QString binding, QByteArray key)
{
    NativeChatCacheFiles files(root);
    const auto db = co_await files.open(binding, key);
    co_await db->put(batch(0, kCommitted, QStringLiteral("已提交")));
    co_await db->put(batch(kCommitted, 4000, QString(1000, QChar(u'长'))));
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchInserts));
    const auto key = Base64::decode(QString::fromLatin1(argv[3]));
    if (!key)
        return 2;
    write(QString::fromLocal8Bit(argv[1]), QString::fromLatin1(argv[2]), *key);
    return app.exec();
}
