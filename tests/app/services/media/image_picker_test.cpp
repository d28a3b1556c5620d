#include "app/services/media/image_picker.h"
#include "app/services/media/media_file_exception.h"
#include "framework/plugins/platform_exception.h"
#include "test_images.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class ImagePickerTest : public ::testing::Test
{
protected:
    TestEngine engine;
    QTemporaryDir files;
    QTemporaryDir scratch;
    ImagePicker picker{FileSelector(engine.messenger()), scratch.path()};

    QString writePng(const QString &name, QSize size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(size));
        return path;
    }

    std::optional<PickedImage> pick(std::optional<int> maxWidth = 1920)
    {
        ImagePickRequest request;
        request.maxWidth = maxWidth;
        request.quality = 88;
        return runTask(picker.pickImage(request));
    }
};

TEST_F(ImagePickerTest, ACancelledDialogPicksNothing)
{
    EXPECT_FALSE(pick());
    ASSERT_EQ(engine.fileSelector().calls().size(), 1);
    const QVariantMap arguments = engine.fileSelector().calls().first().arguments.toMap();
    const QVariantList types = arguments.value(QStringLiteral("acceptedTypes")).toList();
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types.first().toMap().value(QStringLiteral("label")), QStringLiteral("图片"));
}

TEST_F(ImagePickerTest, APictureWithinTheWidthIsSentAsItIs)
{
    const QString path = writePng(QStringLiteral("小图.png"), QSize(640, 480));
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    const auto picked = pick();
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (PickedImage{path, QStringLiteral("小图.png"), QFileInfo(path).size(), false}));
}

TEST_F(ImagePickerTest, AWiderPictureIsScaledToTheMaximumWidth)
{
    const QString path = writePng(QStringLiteral("wide.png"), QSize(3000, 1500));
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    const auto picked = pick(1920);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->temporary);
    EXPECT_TRUE(picked->path.startsWith(scratch.path()));
    EXPECT_EQ(picked->name, QStringLiteral("wide.png"));
    EXPECT_EQ(QImageReader(picked->path).size(), QSize(1920, 960));
    EXPECT_EQ(picked->size, QFileInfo(picked->path).size());
    EXPECT_TRUE(QFile::exists(path)); // the user's file is left alone
}

TEST_F(ImagePickerTest, ThereIsNoCameraOnTheDesktop)
{
    ImagePickRequest request;
    request.source = ImagePickSource::camera;
    EXPECT_THROW(runTask(picker.pickImage(request)), PluginUnavailableException);
    EXPECT_TRUE(engine.fileSelector().calls().isEmpty());
}

TEST_F(ImagePickerTest, AFileThatIsGoneFailsWithTheReadText)
{
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {files.filePath(QStringLiteral("gone.png"))});
    try {
        pick();
        FAIL() << "a missing file was picked";
    } catch (const MediaFileException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("无法读取附件文件"));
    }
}

} // namespace
