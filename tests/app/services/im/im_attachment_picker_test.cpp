/*
 * Runs the attachment picker against an engine whose dialogs return scripted paths, and checks
 * what it hands back. A picked file comes back as the user's own path, while a picture comes back
 * as a scaled copy in a scratch folder, so only the copy may be deleted later. That deletion goes
 * through the draft: releasing it calls back into the picker's discard. Separate temporary folders
 * hold the user's files and the copies, which lets the tests tell them apart by location.
 */
#include "app/models/im/im_media.h"
#include "app/services/im/im_attachment_picker.h"
#include "app/services/media/media_file_exception.h"
#include "tests/app/services/media/test_images.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class ImAttachmentPickerTest : public ::testing::Test
{
protected:
    TestEngine engine;
    QTemporaryDir files;
    QTemporaryDir scratch;
    // Members are built in declaration order, so the engine and the scratch folder must stay above
    // the picker that uses them. The fixture only names the outgoing folder; creating it is left
    // to the picker.
    PlatformImAttachmentPicker picker{
        std::make_shared<FileSelectorImagePicker>(FileSelector(engine.messenger())),
        FilePicker(engine.messenger()), scratch.filePath(QStringLiteral("outgoing"))};

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        // The local file closes on return, which flushes the bytes before the picker reads the
        // path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(ImAttachmentPickerTest, AFileIsTheFirstPickedWithItsNameAndSize)
{
    // Without a scripted choice the result is empty, and a choice of one empty path counts as no
    // choice too.
    EXPECT_FALSE(runTask(picker.pickFile()));
    engine.filePicker().choosePaths(QStringLiteral("pickFiles"), {QString()});
    EXPECT_FALSE(runTask(picker.pickFile()));

    const QString path = write(QStringLiteral("报告.pdf"), QByteArray(1234, 'x'));
    engine.filePicker().choosePaths(QStringLiteral("pickFiles"), {path, QStringLiteral("/other")});
    // The second path is ignored, and the source keeps the original path instead of a copy.
    EXPECT_EQ(runTask(picker.pickFile()), (ImBinarySource{QStringLiteral("报告.pdf"), 1234, path}));
    const QVariant multiple =
        engine.filePicker().calls().last().argument(QStringLiteral("allowMultiple"));
    EXPECT_FALSE(multiple.toBool());

    // This path was never written. A chosen file that is missing raises an error, unlike a
    // cancelled dialog, which gives an empty result.
    engine.filePicker().choosePaths(QStringLiteral("pickFiles"),
                                    {files.filePath(QStringLiteral("gone"))});
    EXPECT_THROW(runTask(picker.pickFile()), MediaFileException);
}

TEST_F(ImAttachmentPickerTest, PicturesFollowTheConfiguredWidth)
{
    const QString path = write(QStringLiteral("photo.png"), pngBytes(QSize(1000, 500)));
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    ImMessageConfig config;
    config.imageMaxWidth = 400;
    const auto picked = runTask(picker.pickImage(ImImagePickSource::gallery, config));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, QStringLiteral("photo.png"));
    // 1000 x 500 limited to a width of 400 is scaled by 0.4, which makes the height 200.
    EXPECT_EQ(QImageReader(picked->path).size(), QSize(400, 200));
    // The reported size is that of the scaled copy, not of the picked original.
    EXPECT_EQ(picked->size, QFileInfo(picked->path).size());
    // The copy lives in the scratch folder under a name of its own.
    EXPECT_EQ(QFileInfo(picked->path).absolutePath(),
              QDir(scratch.filePath(QStringLiteral("outgoing"))).absolutePath());
    EXPECT_NE(QFileInfo(picked->path).fileName(), QStringLiteral("photo.png"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ImAttachmentPickerTest, TheScratchFolderIsPrivate)
{
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"),
                                      {write(QStringLiteral("a.png"), pngBytes(QSize(10, 10)))});
    ASSERT_TRUE(runTask(picker.pickImage(ImImagePickSource::gallery, ImMessageConfig{})));
    // lstat does not follow a symbolic link, so the mode checked below belongs to the folder entry
    // itself.
    struct stat info
    {
    };
    ASSERT_EQ(
        ::lstat(QFile::encodeName(scratch.filePath(QStringLiteral("outgoing"))).constData(), &info),
        0);
    // The mask keeps the permission bits and drops the file type; 0700 gives access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700);
}

// However its send ends, the draft that sends a picked picture lets go of it
// (confirmed, or dropped after a failure), and its copy goes with it; a file
// the user picked stays where it is.
TEST_F(ImAttachmentPickerTest, TheDraftSendingAPictureDeletesItsCopyButNeverAPickedFile)
{
    // The release callback holds its own copy of the source, since the reference passed in may be
    // gone by the time the draft lets go.
    const auto draftOf = [this](ImMessageKind kind, const ImBinarySource &source) {
        return ImMediaDraft(kind, source, std::nullopt, [this, source] { picker.discard(source); });
    };
    const QString original = write(QStringLiteral("photo.png"), pngBytes(QSize(64, 64)));
    for (const bool sent : {true, false}) {
        engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {original});
        const auto picked =
            runTask(picker.pickImage(ImImagePickSource::gallery, ImMessageConfig{}));
        ASSERT_TRUE(picked);
        ImMediaDraft draft = draftOf(ImMessageKind::image, *picked);
        if (sent)
            draft.confirm(std::make_shared<ImMessage>());
        else
            draft.fail(ImMediaFailureCause::rejected);
        EXPECT_TRUE(QFile::exists(picked->path)) << "kept until the draft lets go";
        draft.release();
        EXPECT_FALSE(QFile::exists(picked->path)) << (sent ? "sent" : "failed");
    }
    EXPECT_TRUE(QFile::exists(original));

    const QString document = write(QStringLiteral("报告.pdf"), QByteArray(10, 'x'));
    engine.filePicker().choosePaths(QStringLiteral("pickFiles"), {document});
    const auto file = runTask(picker.pickFile());
    ASSERT_TRUE(file);
    ImMediaDraft fileDraft = draftOf(ImMessageKind::file, *file);
    // The same discard runs here, but the path lies outside the scratch folder, so the document
    // survives.
    fileDraft.release();
    EXPECT_TRUE(QFile::exists(document));
    // Named like a copy but outside the scratch folder: not ours either.
    picker.discard(ImBinarySource{QStringLiteral("x.png"), 1, original});
    EXPECT_TRUE(QFile::exists(original));
}

TEST_F(ImAttachmentPickerTest, ACancelledPictureGivesNothingAndTheCameraIsUnavailable)
{
    EXPECT_FALSE(runTask(picker.pickImage(ImImagePickSource::gallery, ImMessageConfig{})));
    EXPECT_THROW(runTask(picker.pickImage(ImImagePickSource::camera, ImMessageConfig{})),
                 ImagePickException);
    // The one recorded call is the gallery's: the camera request fails before any dialog opens.
    EXPECT_EQ(engine.fileSelector().calls().size(), 1);
}

} // namespace
