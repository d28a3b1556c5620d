/*
 * Checks how post drafts are kept on disk and what the store does when a file, a rename or a
 * backend fails. Most cases run a PostDraftStore over a FilePostDraftBackend that writes into a
 * fresh temporary folder, then look at the raw file as well as at the loaded draft. The later
 * cases put an in-memory backend with switchable failures under the same store, which makes the
 * order of backend calls and the completion marker visible. Operations are coroutine tasks of one
 * store and run one after the other, so a load started after an unfinished save sees that save's
 * result.
 */
#include "app/core/errors/format_exception.h"
#include "app/stores/post/post_draft_store.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/sha256.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvat {
namespace {

// The last field is 77 when an activity is given and null otherwise. scopeFor(5) therefore ends in
// 5,null,null, while scopeFor(5, 12) changes two fields of the key at once.
PostDraftScope scopeFor(std::optional<qint64> community, std::optional<qint64> activity = {},
                        QString account = QStringLiteral("1001"))
{
    return {account,
            QStringLiteral("prod"),
            QStringLiteral("http://127.0.0.1:28631/api/v1"),
            QStringLiteral("personal"),
            community,
            activity,
            activity ? std::optional<qint64>(77) : std::nullopt};
}

// The content keeps its blanks and its newline at both ends, so a store that trimmed text would
// fail the equality checks. With two images or more the draft covers both forms of the asset id,
// one set and the others absent.
PostDraft sampleDraft(int images = 2)
{
    PostDraft draft;
    draft.content = QStringLiteral("  西湖的早晨 \n");
    // The index goes into the bytes and the file name, so image 1 is jpeg-bytes-1 in p1.jpg.
    // Distinct bytes let a test find one image's Base64 text inside the JSON.
    for (int i = 0; i < images; ++i)
        draft.images.append(
            {QByteArray("jpeg-bytes-") + QByteArray::number(i), QStringLiteral("p%1.jpg").arg(i),
             QStringLiteral("image/jpeg"),
             i == 0 ? std::optional<QString>(QStringLiteral("asset-0")) : std::nullopt});
    draft.topics = {{3, QStringLiteral("旅行")}, {9, QStringLiteral("摄影")}};
    draft.communityId = 5;
    draft.communityName = QStringLiteral("杭州同城");
    draft.locationText = QStringLiteral("杭州·西湖");
    draft.showLocation = false;
    return draft;
}

// Returns a fixed text when the task throws no FormatException, so a missing error shows up as a
// readable mismatch in the caller's comparison.
QString formatError(QCoro::Task<std::optional<PostDraft>> task)
{
    const auto error = test::thrownBy<FormatException>(std::move(task));
    return error ? error->message() : QStringLiteral("<no format error>");
}

class PostDraftStoreTest : public ::testing::Test
{
protected:
    // The backend takes its folder as a callable and asks for it later, which lets a test count
    // the requests. The callable captures this, so the fixture must outlive the backend's use of
    // it.
    PostDraftStoreTest()
        : backend(std::make_shared<FilePostDraftBackend>([this] {
            ++directoryCalls;
            return directory();
        }))
        , store(backend)
    {}

    QString directory() const { return temp.path() + QStringLiteral("/post_drafts_v1"); }
    QString fileOf(const PostDraftScope &scope) const
    {
        return directory() + QLatin1Char('/') + scope.storageKey() + QStringLiteral(".json");
    }
    // Plants bytes past the store, which is how the cases get damaged or foreign files. The folder
    // is made first because no save may have run yet.
    void writeRaw(const PostDraftScope &scope, const QByteArray &text)
    {
        QDir().mkpath(directory());
        QFile file(fileOf(scope));
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // look the same here.
    QByteArray readRaw(const PostDraftScope &scope) const
    {
        QFile file(fileOf(scope));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Joins raw JSON text, without checking it: rest is the inside of an object without its
    // braces. The rest "other":1 gives {"version":1,"scope":"<key>","other":1}, which is valid
    // JSON but has no draft.
    QByteArray envelope(const PostDraftScope &scope, const QByteArray &rest,
                        const QByteArray &version = "1") const
    {
        return "{\"version\":" + version + ",\"scope\":\"" + scope.storageKey().toUtf8() + "\"," +
               rest + "}";
    }

    // Declared first and so destroyed last: the folder is deleted after the store and the backend
    // are gone.
    QTemporaryDir temp;
    int directoryCalls = 0;
    std::shared_ptr<FilePostDraftBackend> backend;
    PostDraftStore store;
};

// The digest names the file a draft is looked up in. A change in the order, spacing or null form
// of the array would give other names, and drafts already saved would no longer be found.
TEST(PostDraftScopeTest, KeyIsTheDigestOfTheCompactArrayAndSeparatesEntryPoints)
{
    const PostDraftScope scope = scopeFor(5);
    EXPECT_EQ(
        scope.storageKey(),
        Sha256::hexOfUtf8(QStringLiteral(
            "[\"1001\",\"prod\",\"http://127.0.0.1:28631/api/v1\",\"personal\",5,null,null]")));
    EXPECT_TRUE(FilePostDraftBackend::isValidKey(scope.storageKey()));

    EXPECT_EQ(scopeFor(5).storageKey(), scopeFor(5).storageKey()) << "same community, same file";
    EXPECT_NE(scopeFor(5).storageKey(), scopeFor(6).storageKey());
    EXPECT_NE(scopeFor(5).storageKey(), scopeFor(5, 12).storageKey()) << "an activity entry";
    EXPECT_NE(scopeFor(5).storageKey(), scopeFor(5, {}, QStringLiteral("1002")).storageKey());
    // scopeFor fixes the post type, so it is changed on a copy; all other fields stay equal and
    // the type alone must alter the key.
    PostDraftScope creator = scopeFor(5);
    creator.postType = QStringLiteral("creator");
    EXPECT_NE(scopeFor(5).storageKey(), creator.storageKey());
}

// Equality after a round trip would hold for any format that reads back what it wrote. The raw
// text is therefore compared piece by piece too, which pins field names, field order and the
// compact layout.
TEST_F(PostDraftStoreTest, SaveThenLoadGivesTheDraftBackInTheFileFormat)
{
    const PostDraftScope scope = scopeFor(5);
    const PostDraft draft = sampleDraft();
    // Not awaited in between: the load must wait for the save.
    QCoro::Task<> saving = store.save(scope, draft);
    const std::optional<PostDraft> loaded = test::runTask(store.load(scope));
    // The save is run to its end after the load, so a failure in it still ends the test instead of
    // staying in an unread task.
    test::runTask(std::move(saving));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, draft);

    const QByteArray text = readRaw(scope);
    EXPECT_TRUE(text.startsWith("{\"version\":1,\"scope\":\"" + scope.storageKey().toUtf8() +
                                "\",\"draft\":{\"content\":"))
        << text.left(120).toStdString();
    EXPECT_TRUE(text.contains("\"images\":[{\"bytes\":\"" +
                              Base64::encode(draft.images[0].bytes).toUtf8() +
                              "\",\"file_name\":\"p0.jpg\",\"mime_type\":\"image/jpeg\","
                              "\"asset_id\":\"asset-0\"}"));
    // The second image has no asset id; the field is written as null, not left out.
    EXPECT_TRUE(text.contains("\"asset_id\":null"));
    // The two closing braces end the draft and the envelope, so nothing follows the draft in a
    // saved file.
    EXPECT_TRUE(text.endsWith("\"community_id\":5,\"community_name\":\"杭州同城\","
                              "\"location_text\":\"杭州·西湖\",\"show_location\":false}}"));
    EXPECT_FALSE(QFile::exists(fileOf(scope) + QStringLiteral(".tmp")));

    // Another community of the same account finds nothing.
    EXPECT_FALSE(test::runTask(store.load(scopeFor(6))));
}

// Keys become file names, so one that is not a lower-case digest of the full length must be
// refused by read, write and remove alike.
TEST_F(PostDraftStoreTest, InvalidKeysAreRefusedBeforeAnyFileAccess)
{
    const QString good = scopeFor(5).storageKey();
    // A good key has 64 characters. The first and third entries have 63 and 65, the second has the
    // wrong case and the last is empty. The path entry is 3 + 61 = 64 characters long, so it must
    // fail for its characters and not for its length.
    const QStringList bad = {good.left(63), good.toUpper(), good + QStringLiteral("0"),
                             QStringLiteral("../") + good.left(61), QString()};
    for (const QString &key : bad) {
        EXPECT_THROW(test::runTask(backend->read(key)), std::invalid_argument) << key.toStdString();
        EXPECT_THROW(test::runTask(backend->write(key, "{}")), std::invalid_argument);
        EXPECT_THROW(test::runTask(backend->remove(key)), std::invalid_argument);
    }
    // Zero calls show that the key is checked before the backend even asks where the folder is.
    EXPECT_EQ(directoryCalls, 0);
    EXPECT_FALSE(QDir(directory()).exists());
}

// Each text breaks the load at a different depth: the JSON itself, its structure, the envelope's
// version and scope, and last the draft's own limits.
TEST_F(PostDraftStoreTest, UnreadableAndForeignFilesFailAndStayUntouched)
{
    const PostDraftScope scope = scopeFor(5);
    const PostDraftScope other = scopeFor(6);
    const QByteArray draftJson = QByteArray::fromStdString(sampleDraft(1).toJson().dump());
    struct Case
    {
        const char *name;
        QByteArray text;
        QString error;
    };
    // The first message covers text that does not parse or has the wrong shape. The second is for
    // a sound envelope whose version or scope is not the expected one.
    const QString unreadable = QStringLiteral("无法读取草稿，原内容已保留");
    const QString mismatch = QStringLiteral("草稿版本或所属场景不匹配");
    const QList<Case> cases = {
        {"not json", "{\"version\":1,", unreadable},
        {"not an object", "[1,2,3]", unreadable},
        {"draft missing", envelope(scope, "\"other\":1"), unreadable},
        {"draft not an object", envelope(scope, "\"draft\":[]"), unreadable},
        {"copied from another scope", envelope(other, "\"draft\":" + draftJson), mismatch},
        {"version 2", envelope(scope, "\"draft\":" + draftJson, "2"), mismatch},
        {"ten images",
         envelope(scope, "\"draft\":" + QByteArray::fromStdString(sampleDraft(10).toJson().dump())),
         QStringLiteral("草稿超出发布限制")},
        {"empty image bytes",
         envelope(scope,
                  "\"draft\":" + QByteArray(draftJson).replace(
                                     Base64::encode(QByteArray("jpeg-bytes-0")).toUtf8(), "")),
         QStringLiteral("草稿图片为空")},
    };
    for (const Case &c : cases) {
        // Opening with WriteOnly truncates, so each case replaces the whole text of the one before
        // it.
        writeRaw(scope, c.text);
        EXPECT_EQ(formatError(store.load(scope)), c.error) << c.name;
        EXPECT_EQ(readRaw(scope), c.text) << c.name << ": a failed load never changes the file";
    }
}

// One field at a time gets a wrong type. "5" and "true" are near misses: a loader that converted
// strings to numbers or booleans would accept them.
TEST_F(PostDraftStoreTest, WrongFieldTypesFailTheLoad)
{
    const PostDraftScope scope = scopeFor(5);
    const QList<std::pair<const char *, OrderedJson>> changes = {
        {"content", 3},        {"images", "none"},     {"topics", OrderedJson::array({1})},
        {"community_id", "5"}, {"location_text", 1.5}, {"show_location", "true"},
    };
    for (const auto &[key, value] : changes) {
        // A fresh draft for each change keeps the other fields valid, so the failure can only come
        // from the changed one.
        OrderedJson draft = sampleDraft(1).toJson();
        draft[key] = value;
        writeRaw(scope, envelope(scope, "\"draft\":" + QByteArray::fromStdString(draft.dump())));
        EXPECT_TRUE(test::thrownBy<FormatException>(store.load(scope))) << key;
    }
}

// Both files hold the same complete draft and differ only in the type of published_post_id, 88
// against "88". The integer alone decides that nothing is loaded.
TEST_F(PostDraftStoreTest, PublishedMarkerLoadsNothingEvenBesideADraft)
{
    const PostDraftScope scope = scopeFor(5);
    const QByteArray draftJson = QByteArray::fromStdString(sampleDraft(1).toJson().dump());
    writeRaw(scope, envelope(scope, "\"draft\":" + draftJson + ",\"published_post_id\":88"));
    EXPECT_FALSE(test::runTask(store.load(scope)));
    // A marker that is no integer is no marker: the draft loads.
    writeRaw(scope, envelope(scope, "\"draft\":" + draftJson + ",\"published_post_id\":\"88\""));
    EXPECT_TRUE(test::runTask(store.load(scope)));
}

// The account is two blanks and not an empty text, so blanks alone must also count as no account.
TEST_F(PostDraftStoreTest, SaveWithoutAccountIsRefused)
{
    const auto error = test::thrownBy<PostDraftStateError>(
        store.save(scopeFor(5, {}, QStringLiteral("  ")), sampleDraft()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("账号尚未恢复"));
}

TEST_F(PostDraftStoreTest, FailedRenameKeepsTheOldDraftAndLeavesNoTemporaryFile)
{
    const PostDraftScope scope = scopeFor(5);
    test::runTask(store.save(scope, sampleDraft(1)));
    const QByteArray before = readRaw(scope);

    // The steps of the file write are replaceable functions. Only the rename is replaced here, so
    // the new bytes still go to the temporary file before the write fails.
    PrivateFileWrite refusing;
    refusing.rename = [](const QString &, const QString &, QString *error) {
        *error = QStringLiteral("disk said no");
        return false;
    };
    // This backend uses the same folder as the fixture's, so the failing save aims at the very
    // file that store wrote before.
    auto failing = std::make_shared<FilePostDraftBackend>([this] { return directory(); }, refusing);
    PostDraftStore failingStore(failing);
    PostDraft changed = sampleDraft(2);
    changed.content = QStringLiteral("改过的");
    EXPECT_TRUE(test::thrownBy<PostDraftFileError>(failingStore.save(scope, changed)));
    EXPECT_EQ(readRaw(scope), before);
    EXPECT_FALSE(QFile::exists(fileOf(scope) + QStringLiteral(".tmp")));
    EXPECT_EQ(test::runTask(store.load(scope)), sampleDraft(1));
}

TEST_F(PostDraftStoreTest, DraftsArePrivateWhateverTheUmaskAndAnOlderFolderAllowed)
{
    // A folder an older version made with the umask's rights.
    ASSERT_TRUE(QDir().mkpath(directory()));
    // The rights are set by hand because those from mkpath depend on the umask the tests run
    // under.
    ASSERT_EQ(::chmod(QFile::encodeName(directory()).constData(), 0755), 0);
    const PostDraftScope scope = scopeFor(5);
    // A temporary file a kill left behind, open to all.
    {
        QFile stale(fileOf(scope) + QStringLiteral(".tmp"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("half");
    }
    // An existing file keeps its rights when it is merely opened and truncated. A save that reused
    // this one would rename a file with mode 0666 into place.
    ASSERT_EQ(::chmod(QFile::encodeName(fileOf(scope) + QStringLiteral(".tmp")).constData(), 0666),
              0);

    // A umask of 0 takes no rights away, so 0600 and 0700 below must come from the write itself.
    // The umask belongs to the whole process and is put back right after the save.
    const mode_t previous = ::umask(0); // the widest the user could have set
    test::runTask(store.save(scope, sampleDraft(1)));
    ::umask(previous);

    // Yields 0 when the path cannot be read, which matches none of the expected modes. The mask
    // 0777 drops the file type bits that st_mode also carries.
    const auto modeOf = [](const QString &path) -> mode_t {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777
                                                                         : 0;
    };
    EXPECT_EQ(modeOf(fileOf(scope)), mode_t(0600));
    EXPECT_EQ(modeOf(directory()), mode_t(0700));
    EXPECT_FALSE(QFile::exists(fileOf(scope) + QStringLiteral(".tmp")));
    EXPECT_EQ(test::runTask(store.load(scope)), sampleDraft(1));

    // A new drafts folder is private from the start.
    QDir(directory()).removeRecursively();
    // This save runs under the usual umask with the folder gone, so the backend has to create the
    // folder itself.
    test::runTask(store.save(scope, sampleDraft(1)));
    EXPECT_EQ(modeOf(directory()), mode_t(0700));
    EXPECT_EQ(modeOf(fileOf(scope)), mode_t(0600));
}

TEST_F(PostDraftStoreTest, AKillBetweenTheWriteAndTheRenameLeavesThePreviousDraftWhole)
{
    const PostDraftScope scope = scopeFor(5);
    test::runTask(store.save(scope, sampleDraft(1)));
    const QByteArray saved = readRaw(scope);

    // A child process writes a new draft the way the backend does and is
    // killed once its bytes are on the disk, before the rename.
    PostDraft changed = sampleDraft(3);
    changed.content = QStringLiteral("写到一半的新草稿");
    // Built by hand in the layout the store writes, because the child calls the file write
    // directly and not through the store.
    const QByteArray next = "{\"version\":1,\"scope\":\"" + scope.storageKey().toUtf8() +
                            "\",\"draft\":" + toJsonBytes(changed.toJson()) + "}";
    const QString target = fileOf(scope);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner, or the remaining tests would run twice. It
    // ends by the signal or by _exit, which skips the parent's exit handlers.
    if (child == 0) {
        PrivateFileWrite dying;
        // The hook stands where the write would sync its file. SIGKILL cannot be caught, so no
        // cleanup code runs and the temporary file stays behind.
        dying.sync.file = [](int descriptor) {
            ::fsync(descriptor);
            ::raise(SIGKILL);
            return true;
        };
        writePrivateFile(target, next, dying);
        ::_exit(0); // not reached: the write is killed before its rename
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by this signal proves that the hook was reached. A child that got past it would exit
    // with status 0 and fail here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(readRaw(scope), saved);
    EXPECT_EQ(test::runTask(store.load(scope)), sampleDraft(1));
    // The next save replaces what the kill left behind.
    test::runTask(store.save(scope, changed));
    EXPECT_EQ(test::runTask(store.load(scope)), changed);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));
}

TEST_F(PostDraftStoreTest, ClearAndCompleteRemoveTheFile)
{
    const PostDraftScope scope = scopeFor(5);
    test::runTask(store.save(scope, sampleDraft()));
    // When removal works, completing leaves no file at all, not even one with a marker.
    test::runTask(store.complete(scope, 42));
    EXPECT_FALSE(QFile::exists(fileOf(scope)));
    EXPECT_FALSE(test::runTask(store.load(scope)));

    test::runTask(store.save(scope, sampleDraft()));
    test::runTask(store.clear(scope));
    EXPECT_FALSE(QFile::exists(fileOf(scope)));
    test::runTask(store.clear(scope)); // nothing to remove is fine
}

// A backend whose writes and removals fail on demand.
class FlakyBackend : public PostDraftBackend
{
public:
    // The flags are read at each call, so a test can break one operation and let the next succeed.
    bool failWrite = false;
    bool failRemove = false;
    QHash<QString, QByteArray> files;
    // Each call is noted before its failure is thrown, so the list also holds calls that failed.
    QStringList calls;

    // The key is taken by value: a coroutine keeps its own copy, which stays valid after the
    // caller's text is gone.
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        calls.append(QStringLiteral("read"));
        if (!files.contains(key))
            co_return std::nullopt;
        co_return files.value(key);
    }
    QCoro::Task<> write(QString key, QByteArray text) override
    {
        calls.append(QStringLiteral("write"));
        if (failWrite)
            throw PostDraftFileError(QStringLiteral("write failed"));
        files.insert(key, text);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        calls.append(QStringLiteral("remove"));
        if (failRemove)
            throw PostDraftFileError(QStringLiteral("remove failed"));
        files.remove(key);
        co_return;
    }
};

// Completing writes the marker and then removes the file. Either step alone is enough to keep the
// draft from coming back, so the caller hears of a failure only when neither worked.
TEST(PostDraftCompleteTest, RemovalFailureIsSwallowedOnlyBehindAWrittenMarker)
{
    const PostDraftScope scope = scopeFor(5);
    auto backend = std::make_shared<FlakyBackend>();
    PostDraftStore store(backend);
    test::runTask(store.save(scope, sampleDraft()));

    backend->failRemove = true;
    EXPECT_NO_THROW(test::runTask(store.complete(scope, 42)));
    EXPECT_FALSE(test::runTask(store.load(scope))) << "the marker keeps the draft away";

    // A new save overwrites the marker, so the second half starts again from a draft that loads.
    test::runTask(store.save(scope, sampleDraft()));
    // failRemove is still set, so from here both steps fail.
    backend->failWrite = true;
    EXPECT_TRUE(test::thrownBy<PostDraftFileError>(store.complete(scope, 43)));
    backend->failWrite = false;
    EXPECT_TRUE(test::runTask(store.load(scope)))
        << "neither step worked: the draft is still there";
}

// The load is started without waiting for the save, which is going to fail. It must still run, and
// only after the save's backend call has ended.
TEST(PostDraftSerialTest, AFailedOperationNeverBlocksTheNextAndNothingOverlaps)
{
    auto backend = std::make_shared<FlakyBackend>();
    backend->failWrite = true;
    PostDraftStore store(backend);
    test::TaskProbe<void> failing(store.save(scopeFor(5), sampleDraft()));
    test::TaskProbe<std::optional<PostDraft>> loading(store.load(scopeFor(5)));
    test::runTask(store.whenIdle());
    EXPECT_TRUE(failing.failed());
    ASSERT_TRUE(loading.done());
    // The failed write stored nothing, so the load succeeds with no draft.
    EXPECT_FALSE(loading.value());
    EXPECT_EQ(backend->calls, (QStringList{QStringLiteral("write"), QStringLiteral("read")}));
}

} // namespace
} // namespace orvat
