// The encrypted chat cache with the switch on: 10 000 message writes in one
// transaction against 10 000 plain SQLite inserts of the same rows in one
// transaction (same schema and pragmas, payloads already encoded, no
// sealing), as pairs run back to back so both see the same machine load,
// with and without the time the commit spends in fsync, and as instruction
// counts under callgrind where valgrind is installed (the steady figure
// while other work shares the machine); reading the newest 30 of a
// 10 000-message conversation, decrypted, through the read cache; and the
// longest stall of the UI thread's event loop while the read cache writes
// 10 000 messages, both as one write and as 10 000 writes arriving one per
// event-loop turn, net of the machine's own noise.
#include "app/api/im/im_session.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/chat_cache_key_store.h"
#include "app/services/chat_cache/chat_message_codec.h"
#include "app/services/chat_cache/encrypted_chat_read_cache.h"
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/services/chat_cache/sqlite_connection.h"
#include "event_loop_stall.h"
#include "framework/async/clock.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/sha256.h"
#include "sync_timing_vfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <valgrind/callgrind.h>
#include <vector>

using namespace orvat;
using namespace orvat::bench;

namespace {

constexpr int kMessages = 10'000;
// An odd count, so the median is the ratio of one actual pair.
constexpr int kPairs = 11;
// Passed to this executable when it starts itself under callgrind; main then does the two counted
// writes and no benchmarks.
constexpr const char *kInstructionsFlag = "--instructions";

const ImConversationKey kPeer{ImConversationKind::c2c, QStringLiteral("im_peer_1001")};

// The messages depend only on their index, so every run writes the same rows. `offset` continues
// the series without repeating an id: conversation(10000) ends at "-009999" and
// conversation(10000, 10000) starts at "-010000", with later times and higher sequences.
QList<ImMessagePtr> conversation(int count, int offset = 0)
{
    QList<ImMessagePtr> messages;
    messages.reserve(count);
    for (int i = offset; i < offset + count; ++i) {
        ImMessage m;
        m.providerMessageId =
            QStringLiteral("144115212345678901-%1").arg(i, 6, 10, QLatin1Char('0'));
        m.conversationKey = kPeer;
        m.mine = i % 2 == 0;
        m.senderImUserId = m.mine ? QStringLiteral("im_me_42") : kPeer.targetId;
        m.senderName = m.mine ? QStringLiteral("我") : QStringLiteral("周末同行的小伙伴");
        m.text = QStringLiteral("周六上午十点在西湖边集合，记得带上水和防晒，第%1条").arg(i);
        m.sentAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + qint64(i) * 1000, Qt::UTC);
        m.sequence = 5000 + i;
        m.random = 77'000 + i;
        // Only own messages, the even ones, carry a read state: message 0 is read, 2 is unread,
        // and 1 has none.
        m.peerRead = m.mine ? std::optional<bool>(i % 4 == 0) : std::nullopt;
        messages.append(makeImMessage(std::move(m)));
    }
    return messages;
}

// Bridges a coroutine to a plain function. Both pointers lead into the frame of wait(), which
// stays in place until `finished` is set, so the result has to be stored before the flag.
template <typename T>
QCoro::Task<> deliver(QCoro::Task<T> task, std::optional<T> *out, bool *finished)
{
    *out = co_await std::move(task);
    *finished = true;
}

// A task without a value has nothing to store, so it needs only the flag.
QCoro::Task<> finish(QCoro::Task<> task, bool *finished)
{
    co_await std::move(task);
    *finished = true;
}

// WaitForMoreEvents sleeps until something arrives instead of spinning the processor. `done` is a
// reference because the coroutine sets it while processEvents runs; a task that finished without
// suspending skips the loop.
void spinUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the task to its end on the event loop.
template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    // QCoro tasks start at once and carry on after their Task object is dropped, so the returned
    // one need not be kept.
    deliver(std::move(task), &result, &done);
    spinUntil(done);
    return std::move(*result);
}

void wait(QCoro::Task<> task)
{
    bool done = false;
    finish(std::move(task), &done);
    spinUntil(done);
}

// Holds the cache's keys in memory for as long as the store lives. Its methods finish without
// suspending, so key access adds no waiting to the figures.
class MemoryKeys final : public ChatCacheKeyStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_return m_entries.contains(key) ? std::optional<QString>(m_entries.value(key))
                                          : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        m_entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        m_entries.remove(key);
        co_return;
    }

private:
    QMap<QString, QString> m_entries;
};

ImSession session()
{
    ImSession s;
    s.sdkAppId = 1400000001;
    // The same id that conversation() gives as the sender of own messages.
    s.imUserId = QStringLiteral("im_me_42");
    s.userSig = QStringLiteral("sig");
    s.environment = QStringLiteral("production");
    return s;
}

// Milliseconds of one measured write, and how many of them went to fsync.
struct Timing
{
    double ms = 0;
    double syncMs = 0;

    double withoutSync() const { return ms - syncMs; }
};

// A measured stretch: wall clock, time in fsync, and under callgrind the
// instructions, dumped under the stretch's name when it ends.
class Region
{
public:
    Region()
        : m_syncAtStart(SyncTimingVfs::syncNanoseconds())
    {
        // Drops the counts gathered so far, so the dump made at the end covers this stretch alone.
        // Outside valgrind these requests do practically nothing. The timer starts last, to leave
        // the set-up out.
        CALLGRIND_ZERO_STATS;
        m_timer.start();
    }

    Timing end(const char *name)
    {
        // The clock is read before the dump, so writing the dump file is not timed. The fsync
        // counter is a running total, hence the difference from its value at the start.
        const double ms = double(m_timer.nsecsElapsed()) / 1e6;
        CALLGRIND_DUMP_STATS_AT(name);
        return {ms, double(SyncTimingVfs::syncNanoseconds() - m_syncAtStart) / 1e6};
    }

private:
    qint64 m_syncAtStart;
    QElapsedTimer m_timer;
};

// The data that all the measurements share. Member order matters: `files` is built from the path
// of `root`, so `root` has to come first, and it is then also destroyed last, removing the
// directory after its users are gone.
struct World
{
    QTemporaryDir root;
    std::shared_ptr<NativeChatCacheFiles> files =
        std::make_shared<NativeChatCacheFiles>(root.path());
    QList<ImMessagePtr> messages = conversation(kMessages);
    QByteArray key = AesGcm::generateKey();
    int round = 0;

    // Each write takes a new number, so no two share a database. plainWrite() draws on the same
    // counter for its file names.
    QString nextBinding() { return Sha256::hexOfUtf8(QString::number(++round)); }

    // One write of every message into a fresh database.
    Timing encryptedWrite()
    {
        const QString binding = nextBinding();
        const auto db = wait(files->open(binding, key));
        // Opening comes before the region, closing and removing after it; only the put is
        // measured.
        Region region;
        wait(db->put(messages));
        const Timing timing = region.end("encrypted");
        wait(db->close());
        wait(files->remove(binding));
        return timing;
    }

    // The same rows, plain, in one transaction, into a fresh database.
    Timing plainWrite()
    {
        const QString path = root.filePath(QStringLiteral("plain-%1.sqlite").arg(++round));
        const ChatMessageCodec codec;
        std::vector<QByteArray> payloads;
        payloads.reserve(messages.size());
        // Encoded ahead of the region, so the plain figure holds the inserts and the commit but no
        // encoding.
        for (const ImMessagePtr &m : messages)
            payloads.push_back(codec.encode(*m));
        // Constant bytes in the usual GCM nonce and tag lengths, 12 and 16, fill the columns
        // without any sealing.
        const QByteArray nonce(12, '\x01');
        const QByteArray mac(16, '\x02');
        // Declared outside the block so that the figures outlast the connection, which goes out of
        // scope before the file is removed.
        Timing timing;
        {
            auto db = SqliteConnection::open(path);
            db->exec("CREATE TABLE cache_meta (namespace TEXT NOT NULL)");
            db->exec("CREATE TABLE messages (conversation TEXT NOT NULL, id TEXT NOT NULL, time "
                     "INTEGER NOT NULL, payload BLOB NOT NULL, nonce BLOB NOT NULL, mac BLOB NOT "
                     "NULL, PRIMARY KEY(conversation,id))");
            db->exec("CREATE INDEX timeline ON messages(conversation,time,id)");
            db->exec("PRAGMA secure_delete = ON");
            // Starts once the schema exists, so creating the tables and the index is not counted.
            Region region;
            SqliteConnection::Transaction transaction(*db);
            for (qsizetype i = 0; i < messages.size(); ++i) {
                const ImMessage &m = *messages[i];
                db->statement("INSERT OR REPLACE INTO messages VALUES (?,?,?,?,?,?)")
                    .bind(1, m.conversationKey.value())
                    .bind(2, m.providerMessageId)
                    .bind(3, m.sentAt.toMSecsSinceEpoch())
                    .bindBlob(4, payloads[size_t(i)])
                    .bindBlob(5, nonce)
                    .bindBlob(6, mac)
                    .run();
            }
            // The commit belongs inside the region, because that is where the fsync time falls.
            transaction.commit();
            timing = region.end("plain");
        }
        QFile::remove(path);
        return timing;
    }
};

// A local static is built on the first call, so main can install the sync-timing layer and create
// the application first. An object at namespace scope would be built before main.
World &world()
{
    static World w;
    return w;
}

// A read cache bound to an account, over a conversation of 10 000 messages.
struct ReadWorld
{
    std::shared_ptr<EncryptedChatReadCache> cache;

    ReadWorld()
    {
        cache = EncryptedChatReadCache::create(
            ChatReadCacheMode::Enabled,
            {world().files, std::make_shared<MemoryKeys>(), std::make_shared<SystemClock>(),
             Logger(), QStringLiteral("prod:https://api.example.test/api/v1")});
        cache->configure(QStringLiteral("42"), 1);
        wait(cache->bind(session()));
        // The work started by binding is waited out before the messages are stored, so the reads
        // begin from a settled cache.
        wait(cache->whenSettled());
        wait(cache->store(world().messages));
        // Reads from an unavailable cache would give a meaningless figure, so the run stops here.
        if (!cache->isAvailable())
            std::abort();
    }

    double newest30()
    {
        QElapsedTimer timer;
        timer.start();
        const QList<ImMessagePtr> page = wait(cache->read(kPeer, nullptr, 30));
        // The clock is read before the check below, which is therefore not timed. The page runs
        // from oldest to newest, so its last entry must be the last message stored; a short or
        // different page aborts the run.
        const double ms = timer.nsecsElapsed() / 1e6;
        if (page.size() != 30 ||
            page.last()->providerMessageId != world().messages.last()->providerMessageId)
            std::abort();
        return ms;
    }
};

ReadWorld &readWorld()
{
    static ReadWorld w;
    return w;
}

// Manual time counts only what the region measured, leaving out opening and removing the database.
// The library expects seconds, so 45 ms is passed as 0.045.
void BM_EncryptedWrite10k(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(world().encryptedWrite().ms / 1000);
}
BENCHMARK(BM_EncryptedWrite10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainInsert10k(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(world().plainWrite().ms / 1000);
}
BENCHMARK(BM_PlainInsert10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first call also builds the cache and stores the 10 000 messages, but that happens before
// newest30() starts its timer and does not reach the figure.
void BM_ReadNewest30Of10k(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(readWorld().newest30() / 1000);
}
BENCHMARK(BM_ReadNewest30Of10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Takes a copy because nth_element reorders it, and needs at least one value. With an even count
// it picks the upper of the two middle values: for 300 reads, the 151st smallest.
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A fresh, bound read cache.
std::shared_ptr<EncryptedChatReadCache> freshCache(const QString &account)
{
    // These caches use the same files object as ReadWorld, which is configured for account "42";
    // the callers pass "43" and "44". Each cache gets a key store of its own.
    auto cache = EncryptedChatReadCache::create(
        ChatReadCacheMode::Enabled,
        {world().files, std::make_shared<MemoryKeys>(), std::make_shared<SystemClock>(), Logger(),
         QStringLiteral("prod:https://api.example.test/api/v1")});
    cache->configure(account, 1);
    wait(cache->bind(session()));
    wait(cache->whenSettled());
    return cache;
}

// Under callgrind: one write of each kind, each dumped under its name.
int countInstructions()
{
    // The timings are ignored here; what counts is the dump that each region leaves when it ends.
    world().encryptedWrite();
    world().plainWrite();
    return 0;
}

// The instructions of the stretch dumped under `name` by a callgrind run
// whose files are in `folder`; 0 when there is none.
qint64 instructionsDumped(const QDir &folder, const QByteArray &name)
{
    for (const QString &file : folder.entryList(QDir::Files)) {
        QFile dump(folder.filePath(file));
        if (!dump.open(QIODevice::ReadOnly))
            continue;
        // The name and the total stand on different lines of a dump, so both are collected and the
        // match is decided after the last line.
        bool ours = false;
        qint64 total = 0;
        while (!dump.atEnd()) {
            const QByteArray line = dump.readLine().trimmed();
            // The trigger line carries the name given to CALLGRIND_DUMP_STATS_AT. From a line such
            // as "totals: 1234567" the first number after the colon is taken, which is the
            // instruction count in callgrind's default setup.
            if (line == "desc: Trigger: Client Request: " + name)
                ours = true;
            else if (line.startsWith("totals:") || line.startsWith("summary:"))
                total = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        }
        if (ours)
            return total;
    }
    return 0;
}

// Runs this executable again under callgrind; prints nothing without valgrind.
void reportInstructions(const char *self)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("instruction counts: valgrind is not installed\n");
        return;
    }
    QTemporaryDir out;
    QProcess run;
    // The child's errors stay visible while its standard output is dropped, so it cannot mix with
    // the figures printed here.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    // arg() replaces only %1; callgrind itself turns %p into the process id.
    run.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--quiet"),
                         QStringLiteral("--callgrind-out-file=%1/cg.%p").arg(out.path()),
                         QString::fromLocal8Bit(self), QString::fromLatin1(kInstructionsFlag)});
    // -1 waits without a time limit, as a run under callgrind is many times slower. A process that
    // failed to start makes waitForFinished return false and ends up here too.
    if (!run.waitForFinished(-1) || run.exitCode() != 0) {
        std::printf("instruction counts: the callgrind run failed\n");
        return;
    }
    const QDir folder(out.path());
    const qint64 encrypted = instructionsDumped(folder, "encrypted");
    const qint64 plain = instructionsDumped(folder, "plain");
    // Also keeps the ratio below from dividing by zero.
    if (encrypted <= 0 || plain <= 0) {
        std::printf("instruction counts: no callgrind figures found\n");
        return;
    }
    std::printf("instructions (callgrind), 10 000 messages in one transaction: encrypted write "
                "%.1f M, plain inserts %.1f M, encrypted / plain %.2f\n",
                double(encrypted) / 1e6, double(plain) / 1e6, double(encrypted) / double(plain));
}

void printStall(const char *what, const StallFigures &f)
{
    std::printf("longest UI event-loop stall while the read cache writes 10 000 messages %s: "
                "%.2f ms net of machine noise (%.2f ms measured; an idle thread's 1 ms ticker "
                "beside it went up to %.2f ms without a turn)\n",
                what, f.longestStallMs, f.longestGapMs, f.idleLongestGapMs);
}

} // namespace

int main(int argc, char **argv)
{
    // Before any database opens, so every connection's syncs are timed.
    if (!SyncTimingVfs::install()) {
        std::fprintf(stderr, "the sync-timing file layer could not be installed\n");
        return 1;
    }
    // Needed before either path below, since every wait() runs on its event loop. The flag is
    // looked at ahead of benchmark::Initialize, so the library does not see it.
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], kInstructionsFlag) == 0)
        return countInstructions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each pair back to back, so both halves see the same machine load; the
    // ratio of each pair, then the median of those.
    std::vector<double> encrypted, plain, ratios, ratiosWithoutSync, encryptedSync, plainSync;
    for (int i = 0; i < kPairs; ++i) {
        const Timing e = world().encryptedWrite();
        const Timing p = world().plainWrite();
        encrypted.push_back(e.ms);
        plain.push_back(p.ms);
        encryptedSync.push_back(e.syncMs);
        plainSync.push_back(p.syncMs);
        // If a busy spell turns 60 and 30 ms into 120 and 60 ms, this pair's ratio is still 2.
        ratios.push_back(e.ms / p.ms);
        // Fsync costs both halves time that has nothing to do with sealing and pulls the ratio
        // towards 1: 60 ms against 30 ms, with 10 ms of fsync in each, is 2.00 overall but 2.50
        // without it.
        ratiosWithoutSync.push_back(e.withoutSync() / p.withoutSync());
    }
    const double ratio = median(ratios);
    std::printf("10 000 messages in one transaction, %d pairs run back to back: encrypted write "
                "%.1f ms (%.1f ms of it in fsync), plain inserts %.1f ms (%.1f ms in fsync) "
                "(medians)\n",
                kPairs, median(encrypted), median(encryptedSync), median(plain), median(plainSync));
    // The two figures can differ, because the two medians may come from different pairs.
    std::printf("encrypted / plain, median of the pairs' ratios: %.2f (goal <= 3): %s; ratio of "
                "the medians: %.2f\n",
                ratio, ratio <= 3 ? "met" : "missed", median(encrypted) / median(plain));
    std::printf("encrypted / plain without the commit's fsync, median of the pairs' ratios: "
                "%.2f\n",
                median(ratiosWithoutSync));
    reportInstructions(argv[0]);

    std::vector<double> reads;
    for (int i = 0; i < 300; ++i)
        reads.push_back(readWorld().newest30());
    const double newest = median(reads);
    std::printf("newest 30 of 10 000, decrypted, through the read cache: median %.2f ms "
                "(goal <= 2 ms): %s; max %.2f ms\n",
                newest, newest <= 2 ? "met" : "missed",
                *std::max_element(reads.begin(), reads.end()));

    // Created and bound before the measurement, so only the store can stall the loop.
    const auto oneWrite = freshCache(QStringLiteral("43"));
    printStall("as one write", measureStall([&] { wait(oneWrite->store(world().messages)); }));

    const auto manyWrites = freshCache(QStringLiteral("44"));
    // Messages 10 000 to 19 999, so none repeats an id from the single write.
    const QList<ImMessagePtr> arriving = conversation(kMessages, kMessages);
    QElapsedTimer total;
    total.start();
    const StallFigures many = measureStall([&] {
        // One message per event-loop turn, as messages arrive; none awaited.
        int next = 0;
        QTimer feeder;
        // An interval of 0 fires once per pass of the event loop, which gives one message per
        // turn.
        feeder.setInterval(0);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            manyWrites->put({arriving[next]});
            // Counting up before the comparison stops the timer after message 9 999, so `next`
            // does not run past the end of the list.
            if (++next == arriving.size())
                feeder.stop();
        });
        feeder.start();
        while (next < arriving.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Writes may still be pending once the last message is handed over; waiting here keeps
        // them inside the measured stretch.
        wait(manyWrites->whenSettled());
    });
    printStall("as 10 000 writes (one transaction each)", many);
    std::printf("(the 10 000 writes took %.1f s in all)\n", total.nsecsElapsed() / 1e9);
    // Checked after both runs, so that a cache lost on the way is reported beside its figures.
    if (!manyWrites->isAvailable() || !oneWrite->isAvailable())
        std::printf("the cache became unavailable during the run\n");
    return 0;
}
