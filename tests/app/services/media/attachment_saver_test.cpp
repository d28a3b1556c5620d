/*
 * Runs attachment saves from start to finish against a scripted save dialog, a loopback HTTPS
 * server and a temporary folder. A test prepares the source, which is a file on disk or an answer
 * of the server, queues the dialog's reply if it wants one, and only then runs the save. It judges
 * the outcome by the returned bool or the thrown exception, by the recorded dialog calls and by
 * what is left in the folder. The order matters, because a dialog without a queued reply behaves
 * as cancelled.
 */
#include "app/services/media/attachment_errors.h"
#include "app/services/media/attachment_limits.h"
#include "app/services/media/attachment_saver.h"
#include "app/services/media/media_file_exception.h"
#include "framework/plugins/platform_exception.h"
#include "loopback_https_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using Server = test::LoopbackHttpsServer;

namespace {

// The PNG signature followed by 24 filler bytes, which is no complete picture. A save that
// succeeds with it can only have looked at the leading bytes, not decoded the image.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(24, '\x01');

// All four execute flags together, so that masking with it gives zero only when no class of user
// may run the file.
constexpr QFileDevice::Permissions kAnyExecute =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// Each test gets a fresh fixture, so the folder, the recorded dialog calls and the scripted
// answers never carry over from one test to the next.
class AttachmentSaverTest : public test::VirtualClockTest
{
protected:
    QString path(const QString &name) const { return folder.filePath(name); }

    // The file is closed, and so flushed, when the local QFile goes out of scope, which lets the
    // caller hand the returned full path straight to a save.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The placeholder keeps a file that cannot be opened apart from an empty one, and shows up
    // readably when a comparison fails.
    static QByteArray contents(const QString &filePath)
    {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Reads the name the saver proposed from the recorded arguments of a saveFile call, with call
    // counted from 0.
    QString suggestedName(int call = 0)
    {
        return engine.filePicker()
            .callsOf(QStringLiteral("saveFile"))
            .value(call)
            .argument(QStringLiteral("fileName"))
            .toString();
    }

    // Tells a save that stopped before asking the user (0) from one that got as far as the dialog
    // (1).
    int dialogs() { return engine.filePicker().callsOf(QStringLiteral("saveFile")).size(); }

    // Has to come before the save is run, since the reply must be waiting when the dialog opens.
    void chooseInDialog(const QString &filePath)
    {
        engine.filePicker().choosePath(QStringLiteral("saveFile"), filePath);
    }

    // Takes the options by value, so a test can keep its own copy, change one field and save
    // again.
    QCoro::Task<bool> save(const QString &name, AttachmentKind kind, const QString &url,
                           SaveAttachmentOptions options)
    {
        return saver.saveChatAttachment(name, kind, url, std::move(options));
    }

    QTemporaryDir folder;
    test::TestEngine engine;
    Server server;
    // Members are built in the order they are declared, so the saver stays last: its initializer
    // already uses the engine's messenger and the server's certificate.
    AttachmentSaver saver{FilePicker(engine.messenger()),
                          AttachmentDownloader(clock, server.clientTls())};
};

// Leaves every other option at its default, so there is no canWrite callback and no size bound
// from the caller.
SaveAttachmentOptions fromDisk(const QString &localPath)
{
    SaveAttachmentOptions options;
    options.localPath = localPath;
    return options;
}

} // namespace

TEST_F(AttachmentSaverTest, SavesALocalFileWhereTheUserChooses)
{
    const QString source = writeFile("received.bin", "report contents");
    const QString target = path("saved.pdf");
    chooseInDialog(target);

    // The URL is empty because the local path alone supplies the bytes.
    EXPECT_TRUE(test::runTask(
        save(QStringLiteral("季度/报告.pdf"), AttachmentKind::File, {}, fromDisk(source))));
    // A slash would make the proposed name look like a folder and a file, so it becomes an
    // underscore.
    EXPECT_EQ(suggestedName(), QStringLiteral("季度_报告.pdf"));
    EXPECT_EQ(contents(target), QByteArray("report contents"));
    EXPECT_FALSE(QFileInfo(target).permissions() & kAnyExecute);
    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::ReadOwner);
    // The two files are the source and the saved copy. Hidden files are listed as well, so that a
    // leftover with a leading dot would be counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left behind";
}

TEST_F(AttachmentSaverTest, ReplacingAnExecutableLeavesNoExecuteBit)
{
    const QString source = writeFile("received.sh", "echo hi");
    const QString target = writeFile("tool.sh", "old");
    // The old target is rwx for its owner, r-x for the group and closed to others. This is an
    // ASSERT because without the execute bits in place the checks below would prove nothing.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup));
    chooseInDialog(target);

    EXPECT_TRUE(
        test::runTask(save(QStringLiteral("tool.sh"), AttachmentKind::File, {}, fromDisk(source))));
    EXPECT_EQ(contents(target), QByteArray("echo hi"));
    // Read again after the save: the execute bits of owner and group must be gone while group read
    // stays.
    const auto permissions = QFileInfo(target).permissions();
    EXPECT_FALSE(permissions & kAnyExecute);
    EXPECT_TRUE(permissions & QFileDevice::ReadGroup) << "the file's other rights are kept";
    EXPECT_FALSE(permissions & QFileDevice::ReadOther) << "and not widened";
}

TEST_F(AttachmentSaverTest, ACancelledDialogIsNoErrorAndWritesNothing)
{
    // No reply is queued on purpose. The single dialog counted below shows that the save ended
    // there and not earlier, and the single file left is this source.
    const QString source = writeFile("received.bin", "data");
    EXPECT_FALSE(
        test::runTask(save(QStringLiteral("a.txt"), AttachmentKind::File, {}, fromDisk(source))));
    EXPECT_EQ(dialogs(), 1);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(AttachmentSaverTest, AnImageIsNamedAfterItsBytes)
{
    const QString source = writeFile("cache-entry", kPng);
    chooseInDialog(path("photo.png"));
    EXPECT_TRUE(test::runTask(
        save(QStringLiteral("photo.jpg"), AttachmentKind::Image, {}, fromDisk(source))));
    // The requested name says .jpg but the bytes begin as a PNG, so only the extension is
    // exchanged.
    EXPECT_EQ(suggestedName(), QStringLiteral("photo.png"));
    EXPECT_EQ(contents(path("photo.png")), kPng);

    // These bytes begin with the BMP mark, which the saver does not accept for an image, whatever
    // extension the name has. The dialog count stays at the 1 from the first save.
    const QString bitmap = writeFile("bitmap", QByteArray("BM") + QByteArray(40, '\0'));
    const auto error = test::thrownBy<AttachmentFormatException>(
        save(QStringLiteral("scan.bmp"), AttachmentKind::Image, {}, fromDisk(bitmap)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("不支持的图片格式"));
    EXPECT_EQ(dialogs(), 1) << "no dialog for bytes that cannot be named";
}

// With no local path in the options the saver fetches the URL. The served bytes then decide the
// name as they do for a local image, so 1.webp is proposed as 1.png.
TEST_F(AttachmentSaverTest, DownloadsWhenNotOnDisk)
{
    server.serve("/post/1.webp", Server::response(200, kPng));
    chooseInDialog(path("post.png"));
    SaveAttachmentOptions options;
    options.canWrite = [] { return true; };
    options.isActive = [] { return true; };
    options.maxBytes = 10'485'760;
    EXPECT_TRUE(test::runTask(save(QStringLiteral("1.webp"), AttachmentKind::Image,
                                   server.url("/post/1.webp"), options)));
    EXPECT_EQ(suggestedName(), QStringLiteral("1.png"));
    EXPECT_EQ(contents(path("post.png")), kPng);
}

TEST_F(AttachmentSaverTest, EveryCanWriteCheckCanEndTheSave)
{
    // canWrite is asked before fetching, after fetching and after the dialog;
    // a no at any of them ends with false and writes nothing.
    const QString source = writeFile("received.bin", "data");
    for (int refusedAt = 0; refusedAt < 3; ++refusedAt) {
        // Forgets the previous round's calls, so that the dialog count below belongs to this round
        // alone.
        engine.filePicker().clearCalls();
        const QString target = path(QStringLiteral("out-%1.txt").arg(refusedAt));
        // Only the last round reaches the dialog. A reply queued in the other rounds would stay
        // unused and could answer a later one.
        if (refusedAt == 2)
            chooseInDialog(target);
        int asked = 0;
        SaveAttachmentOptions options = fromDisk(source);
        // The old count is compared and then raised. With refusedAt 1 the first question sees 0
        // and says yes, the second sees 1 and says no, and asked ends at 2.
        options.canWrite = [&asked, refusedAt] { return asked++ != refusedAt; };

        EXPECT_FALSE(
            test::runTask(save(QStringLiteral("a.txt"), AttachmentKind::File, {}, options)))
            << refusedAt;
        EXPECT_EQ(asked, refusedAt + 1) << "nothing is asked after a no";
        EXPECT_EQ(dialogs(), refusedAt == 2 ? 1 : 0) << refusedAt;
        EXPECT_FALSE(QFile::exists(target)) << refusedAt;
    }
}

TEST_F(AttachmentSaverTest, AFileOverTheBoundIsRefused)
{
    // One byte over the bound of 100 is refused before any dialog opens. Raising the bound to 101
    // below lets the same file through, so the bound itself is still allowed.
    const QString source = writeFile("big.bin", QByteArray(101, 'x'));
    SaveAttachmentOptions options = fromDisk(source);
    options.maxBytes = 100;
    const auto error = test::thrownBy<AttachmentStateException>(
        save(QStringLiteral("big.bin"), AttachmentKind::File, {}, options));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("图片超过保存大小限制"));
    EXPECT_EQ(dialogs(), 0);

    options.maxBytes = 101;
    chooseInDialog(path("exact.bin"));
    EXPECT_TRUE(test::runTask(save(QStringLiteral("big.bin"), AttachmentKind::File, {}, options)));
}

TEST_F(AttachmentSaverTest, WithoutABoundALocalFileStillHasTheDefaultCap)
{
    // A sparse file: as large as the cap says, without taking the disk.
    QFile big(path("huge.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kDefaultAttachmentMaxBytes + 1));
    big.close();
    // The options carry no maxBytes, so this refusal can only come from the default cap, which the
    // file exceeds by one byte.
    const auto error = test::thrownBy<AttachmentStateException>(
        save(QStringLiteral("huge.bin"), AttachmentKind::File, {}, fromDisk(big.fileName())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("图片超过保存大小限制"));
    EXPECT_EQ(dialogs(), 0);
}

TEST_F(AttachmentSaverTest, FailuresToReadOrWriteAreReported)
{
    // Reading and writing fail with the same exception type, so the operation is what tells the
    // two stages apart.
    const auto unreadable = test::thrownBy<MediaFileException>(
        save(QStringLiteral("a.txt"), AttachmentKind::File, {}, fromDisk(path("does-not-exist"))));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->operation(), MediaFileException::Operation::Read);

    const QString source = writeFile("received.bin", "data");
    // The parent folder does not exist and the saver is not expected to create it, so the failure
    // comes after the dialog, when the chosen path is written.
    const QString target = path("missing-folder/a.txt");
    chooseInDialog(target);
    const auto unwritable = test::thrownBy<MediaFileException>(
        save(QStringLiteral("a.txt"), AttachmentKind::File, {}, fromDisk(source)));
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->operation(), MediaFileException::Operation::Write);
    EXPECT_EQ(unwritable->message(),
              QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AttachmentSaverTest, AFailingDialogIsReported)
{
    const QString source = writeFile("received.bin", "data");
    // A dialog that breaks must surface as an exception. Returning false would make it look like
    // the user's own cancel.
    engine.filePicker().failNext(QStringLiteral("saveFile"));
    EXPECT_TRUE(test::thrownBy<PlatformException>(
        save(QStringLiteral("a.txt"), AttachmentKind::File, {}, fromDisk(source))));
}
