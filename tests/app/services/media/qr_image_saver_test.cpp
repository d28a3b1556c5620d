/*
 * Runs the QR image saving code against the test engine's fake file picker and a temporary folder.
 * A test first tells the picker how to answer, then runs the save task to its end and checks the
 * result, the dialog's arguments or the written file. With no path chosen the dialog counts as
 * cancelled. Failures come out of saveQrImage as exceptions, while saveQrImageWithNotice turns
 * each outcome into an optional text.
 */
#include "app/services/media/qr_image_saver.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The eight-byte PNG signature and 64 filler bytes. It is no picture that could be decoded, but
// the tests only compare bytes.
const QByteArray kQrPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, '\x02');

class QrImageSaverTest : public ::testing::Test
{
protected:
    QCoro::Task<QrImageSaveResult> save(const QString &name)
    {
        return saveQrImage(FilePicker(engine.messenger()), kQrPng, name);
    }

    QVariant lastDialogArgument(const QString &key)
    {
        // Needs at least one earlier picker call, because last() must not be used on an empty
        // list.
        return engine.filePicker().calls().last().argument(key);
    }

    QTemporaryDir folder;
    test::TestEngine engine;
};

} // namespace

TEST_F(QrImageSaverTest, SuggestsAPngName)
{
    struct Case
    {
        QString name;
        QString suggested;
    };
    // Outer spaces go, a .png ending counts in either case, another extension stays and gets .png
    // after it, and slashes become underscores while dots remain.
    const Case cases[] = {
        {QStringLiteral("群二维码"), QStringLiteral("群二维码.png")},
        {QStringLiteral("  my-qr.png  "), QStringLiteral("my-qr.png")},
        {QStringLiteral("SHARE.PNG"), QStringLiteral("SHARE.PNG")},
        {QStringLiteral("poster.jpg"), QStringLiteral("poster.jpg.png")},
        {QStringLiteral("../群/名片"), QStringLiteral(".._群_名片.png")},
    };
    for (const auto &c : cases) {
        // No path was chosen, so the save is cancelled, yet the picker has already recorded what
        // the dialog was asked to show.
        EXPECT_EQ(test::runTask(save(c.name)), QrImageSaveResult::cancelled);
        EXPECT_EQ(lastDialogArgument(QStringLiteral("fileName")).toString(), c.suggested);
        EXPECT_EQ(lastDialogArgument(QStringLiteral("extensions")),
                  QVariant(QVariantList{QStringLiteral("png")}));
    }
}

TEST_F(QrImageSaverTest, WritesTheBytesToTheChosenPath)
{
    const QString target = folder.filePath(QStringLiteral("qr.png"));
    engine.filePicker().choosePath(QStringLiteral("saveFile"), target);
    EXPECT_EQ(test::runTask(save(QStringLiteral("qr"))), QrImageSaveResult::saved);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kQrPng);
    EXPECT_FALSE(file.permissions() &
                 (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

TEST_F(QrImageSaverTest, FailuresOfTheDialogOrTheWriteShowOneMessage)
{
    engine.filePicker().failNext(QStringLiteral("saveFile"));
    const auto dialogFailure = test::thrownBy<QrImageSaveException>(save(QStringLiteral("qr")));

    engine.filePicker().makeUnavailable();
    const auto noDialog = test::thrownBy<QrImageSaveException>(save(QStringLiteral("qr")));
    // The picker has to work again here, or the third failure would come from the dialog and not
    // from the write.
    engine.filePicker().makeAvailable();

    // The parent folder does not exist, so the file cannot be created there.
    engine.filePicker().choosePath(QStringLiteral("saveFile"),
                                   folder.filePath(QStringLiteral("no-such-folder/qr.png")));
    const auto writeFailure = test::thrownBy<QrImageSaveException>(save(QStringLiteral("qr")));

    for (const auto &failure : {dialogFailure, noDialog, writeFailure}) {
        // Checked first because the next line dereferences it.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(),
                  QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"));
    }
}

// What the QR dialogs show after a save, one notice per outcome.
TEST_F(QrImageSaverTest, TheNoticeTellsEachOutcome)
{
    const auto notice = [this] {
        return test::runTask(
            saveQrImageWithNotice(FilePicker(engine.messenger()), kQrPng, QStringLiteral("qr")));
    };
    EXPECT_FALSE(notice().has_value()) << "cancelled";

    engine.filePicker().choosePath(QStringLiteral("saveFile"),
                                   folder.filePath(QStringLiteral("qr.png")));
    EXPECT_EQ(notice().value_or(QString()), QStringLiteral("已保存图片文件"));

    // The same failure that throws from saveQrImage arrives here as the notice text.
    engine.filePicker().failNext(QStringLiteral("saveFile"));
    EXPECT_EQ(notice().value_or(QString()),
              QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"));
}
