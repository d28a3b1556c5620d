/*
 * Checks that private folders and files are closed to group and others, even while a file is being
 * written, and that a failed write reports an error and leaves no temporary file. The steps of a
 * write (flush the file, rename it, flush the folder) can be replaced one by one through
 * PrivateFileWrite, which lets the tests look at the file midway or make a step fail. An empty
 * string from writePrivateFile means success.
 */
#include "framework/files/private_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace orvat;

namespace {

// Returns the permission bits, or 0 when stat fails, a mode that none of the tests expects.
mode_t modeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// The placeholder keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The umask for the life of a test; the widest a user could have set by default.
class Umask
{
public:
    // The umask belongs to the whole process, so the destructor puts the old one back for later
    // tests.
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

TEST(PrivateFile, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask)
{
    QTemporaryDir temp;
    const Umask open(0);
    struct Case
    {
        const char *what;
        int existingFolderMode; // -1: no folder yet
    };
    const Case cases[] = {
        {"a new folder, its parents too", -1},
        {"a folder an older version made 0755", 0755},
        {"a folder open to all", 0777},
        {"a folder the owner closed further", 0500},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = temp.filePath(QStringLiteral("case%1/drafts").arg(n++));
        if (c.existingFolderMode >= 0) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // chmod ignores the umask, so the folder gets just the mode of the case.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.existingFolderMode)),
                      0);
        }
        EXPECT_TRUE(makePrivateFolder(folder));
        // An existing folder loses the bits of group and others and gains none: 0755 becomes 0700,
        // but 0500 stays 0500.
        EXPECT_EQ(modeOf(folder),
                  c.existingFolderMode >= 0 ? mode_t(c.existingFolderMode & 0700) : mode_t(0700));
    }

    const QString path = temp.filePath(QStringLiteral("fresh/notes.json"));
    std::optional<mode_t> whileWriting;
    PrivateFileWrite watching;
    watching.sync.file = [&whileWriting](int descriptor) {
        struct stat status
        {
        };
        // The optional stays empty if this step never runs, and the comparison with 0600 then
        // fails.
        if (::fstat(descriptor, &status) == 0)
            whileWriting = status.st_mode & 0777;
        return true;
    };
    EXPECT_EQ(writePrivateFile(path, "{}", watching), QString());
    EXPECT_EQ(whileWriting, mode_t(0600));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("fresh"))), mode_t(0700));
    EXPECT_FALSE(makePrivateFolder(path)) << "a file is no folder";
}

TEST(PrivateFile, EveryFailedStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("state.json"));
    ASSERT_EQ(writePrivateFile(path, "old"), QString());

    struct Case
    {
        const char *what;
        bool fileSynced;
        bool renamed;
        bool folderSynced;
        QByteArray after;
    };
    const Case cases[] = {
        {"the bytes never reached the disk", false, true, true, "old"},
        {"the rename failed", true, false, true, "old"},
        // Renamed, but the rename may not survive a crash: still a failure.
        {"the folder was not flushed", true, true, false, "new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder case leaves "new" behind, so each round starts by restoring "old" with the
        // default steps.
        ASSERT_EQ(writePrivateFile(path, "old"), QString());
        PrivateFileWrite failing;
        failing.sync.file = [&c](int) { return c.fileSynced; };
        failing.sync.folder = [&c](const QString &) { return c.folderSynced; };
        if (!c.renamed)
            failing.rename = [](const QString &, const QString &, QString *error) {
                *error = QStringLiteral("no space left");
                return false;
            };
        EXPECT_NE(writePrivateFile(path, "new", failing), QString());
        EXPECT_EQ(contentOf(path), c.after);
        // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("state.json")});
    }
}
