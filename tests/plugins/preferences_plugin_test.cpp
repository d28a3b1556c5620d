/*
 * Drives the preferences plug-in over its method channel and compares its answers with what is
 * left on disk. The fixture holds one messenger and one temporary folder; start() puts a plug-in
 * on both, and set() and all() go through call(), which turns the event loop until the answer
 * comes. So a plug-in must be alive before the first call, and a second instance on the same
 * folder stands in for a restart. Tests of failures damage the file, block the folder or limit the
 * file size. The last test leaves the plug-in out and calls savePreferencesFile with its own sync
 * functions.
 */
#include "engine/platform_channels.h"
#include "engine/platform_log.h"
#include "framework/json/json.h"
#include "plugin_call.h"
#include "plugins/preferences_file.h"
#include "plugins/preferences_plugin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvat;
using orvat::test::callPlugin;

namespace {

const QString kChannel = QString::fromLatin1(channels::kPreferences);

// Has the shape of both the arguments of "set" and one element of the "getAll" answer, so a test
// can compare a whole list with entries built here.
QVariantMap entry(const QString &key, const QVariant &value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

class PreferencesPluginTest : public ::testing::Test
{
protected:
    // The caller owns the plug-in. As a local of the test body it goes before the fixture's
    // messenger, to which it holds a pointer.
    std::unique_ptr<PreferencesPlugin> start()
    {
        return std::make_unique<PreferencesPlugin>(&messenger, dir.path());
    }

    // An error answer fails the test but does not end it, and the caller then goes on with
    // whatever value() holds. Tests that expect an error use callPlugin directly.
    QVariant call(const QString &method, const QVariant &arguments = {})
    {
        const auto answer = callPlugin(&messenger, kChannel, method, arguments);
        EXPECT_TRUE(answer.isSuccess())
            << method.toStdString() << " " << answer.errorCode().toStdString();
        return answer.value();
    }

    // False means the plug-in answered normally but did not save. An error answer is a different
    // outcome, which call() already reports as a test failure.
    bool set(const QString &key, const QVariant &value)
    {
        return call(QStringLiteral("set"), entry(key, value)).toBool();
    }

    QVariantList all() { return call(QStringLiteral("getAll")).toList(); }

    // A file that cannot be opened gives the same empty array as a file without content.
    QByteArray fileBytes() const
    {
        QFile file(QDir(dir.path()).filePath(PreferencesPlugin::fileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    BinaryMessenger messenger;
};

// The value's type as the module sees it.
QString kindOf(const QVariant &v)
{
    // A 32-bit int has no case here and comes out as "int", so a test that expects "int64" also
    // notices an integer that came back narrower.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::LongLong:
        return QStringLiteral("int64");
    case QMetaType::Double:
        return QStringLiteral("double");
    case QMetaType::QString:
        return QStringLiteral("text");
    case QMetaType::QVariantList:
        return QStringLiteral("list");
    default:
        return QString::fromLatin1(v.typeName());
    }
}

} // namespace

TEST_F(PreferencesPluginTest, ValuesSurviveARestartWithTheirTypesAndOrder)
{
    struct Case
    {
        const char *key;
        QVariant value;
        const char *kind;
    };
    // The value is 9007199254740993; a trip through a double would round it to 9007199254740992,
    // and the comparison at the end would fail.
    const qint64 big = (qint64(1) << 53) + 1; // not representable as a double
    // The pairs that differ only in type, 3.0 beside whole numbers and the text "1" beside the
    // number 1, are the ones a careless JSON round trip would merge. The vector's order is also
    // the order expected from "getAll".
    const std::vector<Case> cases{
        {"count", QVariant(3), "int64"},
        {"ratio", QVariant(3.0), "double"},
        {"digit_text", QVariant(QStringLiteral("1")), "text"},
        {"digit", QVariant(1), "int64"},
        {"flag", QVariant(true), "bool"},
        {"big", QVariant(big), "int64"},
        {"names",
         QVariant(QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}),
         "list"},
        {"chinese", QVariant(QStringLiteral("协议已同意")), "text"},
        {"empty_list", QVariant(QVariantList{}), "list"},
    };
    {
        // The scope ends this instance before the next one starts, so the values read later can
        // only come from the file.
        auto plugin = start();
        for (const auto &c : cases)
            ASSERT_TRUE(set(QString::fromLatin1(c.key), c.value)) << c.key;
        // Setting a key again keeps its place.
        ASSERT_TRUE(set(QStringLiteral("count"), 4));
    }

    auto restarted = start();
    const QVariantList entries = all();
    // Must stop the test on a mismatch, because the loop below indexes entries by the position in
    // cases.
    ASSERT_EQ(entries.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QVariantMap e = entries.at(i).toMap();
        EXPECT_EQ(e.value(QStringLiteral("key")).toString(), QString::fromLatin1(cases[i].key));
        EXPECT_EQ(kindOf(e.value(QStringLiteral("value"))), QString::fromLatin1(cases[i].kind))
            << cases[i].key;
    }
    // QVariantMap sorts by key, so the order has to be checked on the list above; this map serves
    // only to look up values.
    const QVariantMap byKey = [&] {
        QVariantMap m;
        for (const QVariant &e : entries)
            m.insert(e.toMap().value(QStringLiteral("key")).toString(),
                     e.toMap().value(QStringLiteral("value")));
        return m;
    }();
    // 4 comes from the second write of "count", while the loop above has found the key still in
    // first place.
    EXPECT_EQ(byKey.value(QStringLiteral("count")).toLongLong(), 4);
    EXPECT_EQ(byKey.value(QStringLiteral("ratio")).toDouble(), 3.0);
    EXPECT_EQ(byKey.value(QStringLiteral("big")).toLongLong(), big);
    EXPECT_EQ(byKey.value(QStringLiteral("names")).toStringList(),
              (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
    EXPECT_EQ(byKey.value(QStringLiteral("chinese")).toString(), QStringLiteral("协议已同意"));
}

TEST_F(PreferencesPluginTest, ChangingOnlyTheTypeOfAValueIsWritten)
{
    auto plugin = start();
    // QVariant compares 3 and 3.0 as equal, so a plug-in that skipped unchanged values by a plain
    // comparison would drop the second write and the restart would find an int64.
    ASSERT_TRUE(set(QStringLiteral("n"), 3));
    ASSERT_TRUE(set(QStringLiteral("n"), 3.0));
    auto restarted = start();
    EXPECT_EQ(kindOf(all().value(0).toMap().value(QStringLiteral("value"))),
              QStringLiteral("double"));
}

TEST_F(PreferencesPluginTest, RemoveAndClearByPrefix)
{
    auto plugin = start();
    for (const char *key : {"orvat_a.1", "orvat_a.2", "orvat_b", "other"})
        ASSERT_TRUE(set(QString::fromLatin1(key), true));

    // The prefix with its dot matches "orvat_a.1" and "orvat_a.2" but not "orvat_b", which is left
    // for the remove below.
    EXPECT_TRUE(call(QStringLiteral("clear"),
                     QVariantMap{{QStringLiteral("prefix"), QStringLiteral("orvat_a.")}})
                    .toBool());
    EXPECT_TRUE(call(QStringLiteral("remove"),
                     QVariantMap{{QStringLiteral("key"), QStringLiteral("orvat_b")}})
                    .toBool());
    // Removing what is not there succeeds and writes nothing.
    EXPECT_TRUE(call(QStringLiteral("remove"),
                     QVariantMap{{QStringLiteral("key"), QStringLiteral("missing")}})
                    .toBool());
    // Comparing the whole list shows both that the three keys went and that "other" was not
    // touched.
    EXPECT_EQ(all(), (QVariantList{entry(QStringLiteral("other"), true)}));

    EXPECT_TRUE(
        call(QStringLiteral("clear"), QVariantMap{{QStringLiteral("prefix"), QString()}}).toBool());
    auto restarted = start();
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(PreferencesPluginTest, RefusesValuesItCannotStoreFaithfully)
{
    auto plugin = start();
    // A list is accepted when it holds strings, as the restart test shows, but not when it holds
    // numbers. NaN and infinity have no form in JSON.
    const std::vector<std::pair<const char *, QVariantMap>> cases{
        {"no key", {{QStringLiteral("value"), 1}}},
        {"empty key", entry(QString(), 1)},
        {"null value", entry(QStringLiteral("k"), QVariant())},
        {"a map", entry(QStringLiteral("k"), QVariantMap{{QStringLiteral("a"), 1}})},
        {"a list of numbers", entry(QStringLiteral("k"), QVariantList{1, 2})},
        {"not a number", entry(QStringLiteral("k"), std::nan(""))},
        {"infinity", entry(QStringLiteral("k"), std::numeric_limits<double>::infinity())},
    };
    // Goes past set(), since call() would count the expected error answer as a failure.
    for (const auto &[name, arguments] : cases) {
        const auto answer = callPlugin(&messenger, kChannel, QStringLiteral("set"), arguments);
        EXPECT_EQ(answer.errorCode(), QLatin1String(channels::kErrorBadArguments)) << name;
    }
    // A refused value must not stay in memory either, or the next successful write would carry it
    // to disk.
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(PreferencesPluginTest, AFailedWriteAnswersFalseAndKeepsFileAndMemoryAsTheyWere)
{
    enum class Blocker { ReadOnlyFolder, FileSizeLimit };
    for (const Blocker blocker : {Blocker::ReadOnlyFolder, Blocker::FileSizeLimit}) {
        SCOPED_TRACE(blocker == Blocker::ReadOnlyFolder ? "read-only folder" : "file size limit");
        if (blocker == Blocker::ReadOnlyFolder && geteuid() == 0)
            continue; // permissions do not stop root; the size limit does
        // Each round has a folder of its own, so neither the changed permissions nor the stored
        // keys reach the next round.
        QTemporaryDir folder;
        auto plugin = std::make_unique<PreferencesPlugin>(&messenger, folder.path());
        const QString path = QDir(folder.path()).filePath(PreferencesPlugin::fileName());
        ASSERT_TRUE(set(QStringLiteral("kept"), QStringLiteral("old")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        rlimit savedLimit{};
        getrlimit(RLIMIT_FSIZE, &savedLimit);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the plug-in can answer.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (blocker == Blocker::ReadOnlyFolder) {
            // Without write permission on the folder no new file can be created in it, and a save
            // needs one for its temporary file.
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            // Lowers only the soft limit. The hard limit stays as it was, so an ordinary user may
            // raise the soft one again afterwards.
            rlimit small = savedLimit;
            // Leaves 16 bytes more than the present file, far too few for the 4096 characters
            // written next.
            small.rlim_cur = rlim_t(before.size() + 16);
            setrlimit(RLIMIT_FSIZE, &small);
        }

        // The result is kept and checked later, so that the limit, the signal handler and the
        // permissions are back before an assertion can leave the test.
        const bool written = set(QStringLiteral("big"), QString(4096, QLatin1Char('x')));

        // The limit holds for the whole process, including the test's own output files, so it is
        // lifted straight after the one write it is meant for. The write permission is also needed
        // to remove the temporary folder.
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        std::signal(SIGXFSZ, oldHandler);
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);

        EXPECT_FALSE(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        // Asks the instance that failed: had it kept "big" in memory, the list would have two
        // entries, and the next write would save it after all.
        EXPECT_EQ(all(), (QVariantList{entry(QStringLiteral("kept"), QStringLiteral("old"))}));
        // Nothing is stuck: once the folder can be written again, so can the file.
        EXPECT_TRUE(set(QStringLiteral("after"), 1));
        plugin.reset();
        auto restarted = std::make_unique<PreferencesPlugin>(&messenger, folder.path());
        EXPECT_EQ(all(), (QVariantList{entry(QStringLiteral("kept"), QStringLiteral("old")),
                                       entry(QStringLiteral("after"), qint64(1))}));
    }
}

TEST_F(PreferencesPluginTest, ADamagedFileIsMovedAsideUnderItsOwnNameAndLogged)
{
    struct Case
    {
        const char *reason;
        QByteArray bytes;
    };
    // Each reason is the word expected in the log line. The last case has 102400 brackets on
    // either side; it is well-formed, yet must be reported as "not_json" instead of exhausting the
    // stack.
    const Case cases[] = {
        {"not_json", R"({"orvat_device_id":"d-1","orvat_user")"}, // truncated
        {"not_json", "orvat_device_id=d-1"},
        {"empty", ""},
        {"not_an_object", R"(["orvat_device_id","d-1"])"},
        {"invalid_utf8", "{\"orvat_device_id\":\"d\xff\xfe\"}"},
        // Parses as JSON, but nested past what any document of ours holds.
        {"not_json", QByteArray(100 * 1024, '[') + QByteArray(100 * 1024, ']')},
    };
    PlatformLog log;
    QStringList lines;
    log.setSink([&](const QString &tag, const QString &message) {
        lines << tag + QLatin1Char(' ') + message;
    });
    const QString path = QDir(dir.path()).filePath(PreferencesPlugin::fileName());
    // Gives the preferences file's name followed by ".corrupt-1" for the first damaged file,
    // ".corrupt-2" for the second, and so on.
    const auto copyName = [](int n) {
        return PreferencesPlugin::fileName() + QStringLiteral(".corrupt-") + QString::number(n);
    };

    // Counts the cases from 1 and so matches the number in the copy's name, because the folder is
    // shared and each round adds one copy.
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        SCOPED_TRACE(n);
        QFile file(path);
        // Opening for writing truncates the healthy file that the previous round's set() left
        // here.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();

        // Lives for one round only, so each case is met by an instance that has to read the file
        // afresh.
        PreferencesPlugin plugin(&messenger, dir.path(), &log);
        EXPECT_TRUE(all().isEmpty());
        EXPECT_TRUE(set(QStringLiteral("orvat_device_id"), QStringLiteral("d-2")));
        // One line per damaged file: the successful write just before must add none.
        ASSERT_EQ(lines.size(), n);
        EXPECT_EQ(lines.last(),
                  QStringLiteral("orvat.preferences file_damaged reason=%1 kept_as=%2")
                      .arg(QString::fromLatin1(c.reason), copyName(n)));

        // The newest few damaged copies are kept, each as it was.
        QFile copy(QDir(dir.path()).filePath(copyName(n)));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes);
        // With a limit of 3, for example, round 5 expects copies 3 and 4 beside the new copy 5,
        // while 1 and 2 are gone.
        for (int older = 1; older < n; ++older)
            EXPECT_EQ(QFile::exists(QDir(dir.path()).filePath(copyName(older))),
                      older > n - kKeptDamagedPreferences)
                << older;
    }
    // Nothing of the files' content reaches the log.
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("d-1")));
}

TEST_F(PreferencesPluginTest, FileAndFolderAreTheUsersOnlyWhateverTheUmask)
{
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("config/Sorvane"));
    // With a mask of 0 the system takes no permission bits away, so only the modes the plug-in
    // sets itself can keep others out. The mask belongs to the whole process and is put back
    // below.
    const mode_t savedMask = ::umask(0);
    {
        PreferencesPlugin plugin(&messenger, folder);
        // The first write creates the folder and the file, the second replaces the file; the
        // permissions must hold after both.
        EXPECT_TRUE(set(QStringLiteral("orvat_device_id"), QStringLiteral("d-1")));
        EXPECT_TRUE(set(QStringLiteral("orvat_device_id"), QStringLiteral("d-2")));
    }
    ::umask(savedMask);
    // Qt keeps the owner's bits twice, as 0x7000 and as 0x0700 for the current user. The mask
    // drops the first set, leaving 0x0700 for a folder only its user may enter and 0x0600 for a
    // file only its user may read and write.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(PreferencesPlugin::fileName())).permissions() &
                  0x0777,
              QFileDevice::Permissions(0x0600));

    // A folder an older version left open to others is closed on the next write.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    PreferencesPlugin plugin(&messenger, folder);
    EXPECT_TRUE(set(QStringLiteral("orvat_device_id"), QStringLiteral("d-3")));
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
}

TEST_F(PreferencesPluginTest, WritesOfABigFileKeepTheUiThreadFreeAndTheirOrder)
{
    // About 5 MB of preferences: serialising them takes a good part of a second.
    constexpr int kBigEntries = 50000;
    // Builds the JSON by hand, about 100 bytes an entry. Only the first entry goes without a
    // leading comma.
    QByteArray big = "{";
    for (int i = 0; i < kBigEntries; ++i) {
        big += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":\"" + QByteArray(90, 'v') + "\"";
    }
    big += "}";
    QFile file(QDir(dir.path()).filePath(PreferencesPlugin::fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(big);
    file.close();

    auto plugin = start();
    // Waits for the answer, so that reading the big file is over before the clock starts.
    ASSERT_TRUE(set(QStringLiteral("first"), 1));

    // The UI thread turns its event loop all along: the longest pause between
    // two turns stays a small part of what the write takes.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestPause = 0;
    QTimer turns;
    // An interval of 0 fires on each turn of the event loop, which makes the gap between two
    // timeouts the time the thread was held up.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, clock.elapsed() - lastTurn);
        lastTurn = clock.elapsed();
    });
    turns.start();

    // Sent together: answered in order, each with its own result.
    QList<int> answered;
    for (int i = 0; i < 3; ++i) {
        // These calls return without waiting. The event loop that callPlugin runs for "third"
        // delivers their answers too.
        messenger.invokeMethod(
            kChannel, MethodCall{QStringLiteral("set"), entry(QStringLiteral("second"), i)},
            [&answered, i](const MethodResult &result) {
                if (result.isSuccess() && result.value().toBool())
                    answered << i;
            });
    }
    const auto written =
        callPlugin(&messenger, kChannel, QStringLiteral("set"), entry(QStringLiteral("third"), 3));
    turns.stop();
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(written.value().toBool());
    EXPECT_EQ(answered, (QList<int>{0, 1, 2}));
    // The bound is relative, so it holds on slow machines as well: if the writes took 800 ms, the
    // longest pause must stay under 200 ms.
    EXPECT_LT(longestPause, took / 4) << "longest pause " << longestPause << " ms of " << took;

    // On disk: the last write of "second" won, and the keys are in the order set.
    const std::optional<OrderedJson> stored = tryParseOrderedJson(fileBytes());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), std::size_t(kBigEntries + 3));
    // Walks back from the end, where the three new keys follow the 50000 old ones. "second" was
    // written three times but keeps its first place, with the value 2.
    auto last = stored->end();
    EXPECT_EQ((--last).key(), "third");
    EXPECT_EQ((--last).key(), "second");
    EXPECT_EQ(last.value(), OrderedJson(2));
    EXPECT_EQ((--last).key(), "first");
}

TEST_F(PreferencesPluginTest, ASaveReportsSuccessOnlyOnceTheBytesAndTheRenameAreOnTheDisk)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("prefs.json"));
    ASSERT_TRUE(savePreferencesFile(path, QByteArrayLiteral("{\"a\":1}")));

    auto readBack = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // What the file held when each sync ran shows the order: the temporary
    // file's bytes before the rename, the folder after it.
    QStringList journal;
    DiskSync recording;
    recording.file = [&](int descriptor) {
        // Seeking to the end gives the bytes the system already holds for the file, so size=7, the
        // length of {"a":2}, shows that nothing was left in a buffer when the sync ran.
        const off_t size = ::lseek(descriptor, 0, SEEK_END);
        journal << QStringLiteral("file size=%1 target=%2")
                       .arg(qint64(size))
                       .arg(QString::fromUtf8(readBack()));
        return true;
    };
    recording.folder = [&](const QString &folder) {
        journal << QStringLiteral("folder %1 target=%2")
                       .arg(folder == QFileInfo(path).absolutePath() ? "same" : "other",
                            QString::fromUtf8(readBack()));
        return true;
    };
    // The target still holds {"a":1} during the file sync and {"a":2} during the folder sync,
    // which places the rename between the two.
    EXPECT_TRUE(savePreferencesFile(path, QByteArrayLiteral("{\"a\":2}"), recording));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("file size=7 target={\"a\":1}"),
                                    QStringLiteral("folder same target={\"a\":2}")}));

    struct Case
    {
        const char *name;
        bool fileSynced;
        bool folderSynced;
        QByteArray expectedAfter;
    };
    const Case cases[] = {
        // Nothing is renamed over the old file that the disk did not take.
        {"file sync fails", false, true, QByteArrayLiteral("{\"a\":2}")},
        // The rename happened but may not survive a crash: not reported as saved.
        {"folder sync fails", true, false, QByteArrayLiteral("{\"a\":3}")},
    };
    // The cases share one file and build on each other: the first must leave the {"a":2} saved
    // above, the second puts {"a":3} in its place although it reports failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DiskSync failing;
        failing.file = [&c](int) { return c.fileSynced; };
        failing.folder = [&c](const QString &) { return c.folderSynced; };
        EXPECT_FALSE(savePreferencesFile(path, QByteArrayLiteral("{\"a\":3}"), failing));
        EXPECT_EQ(readBack(), c.expectedAfter);
        // Hidden files are listed too, so a temporary file left behind by a failed save would show
        // up.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("prefs.json")});
    }
}
