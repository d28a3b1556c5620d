/*
 * Covers how a picked image becomes what is sent: scaled into a bound, re-encoded and renamed to
 * fit its format. Most checks call the static prepare directly with bytes and a name. The others
 * go through pickImage and pickImages, where a scripted file panel supplies paths and the picker
 * reads the files from disk. A panel reply has to be queued before each pick, and a pick without
 * one counts as cancelled.
 */
#include "app/services/media/image_picker.h"
#include "test_images.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The buffer writes directly into bytes. A quality of -1 leaves the choice to the format's own
// default.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Detects the format from the data itself. Bytes that cannot be read give a null image of size
// 0x0, which fails the size comparisons.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

TEST(ImagePicker, FitsIntoTheBoundsKeepingTheShapeAndNeverEnlarges)
{
    struct Case
    {
        const char *what;
        QSize source;
        QSize expected;
    };
    // The default request bounds both sides to 1024. For 3000x1500 the width decides, and 1500 *
    // 1024 / 3000 gives 512; for 600x2400 the height decides, and 600 * 1024 / 2400 gives 256. The
    // last case is already inside and keeps its size.
    const Case cases[] = {
        {"wide", {3000, 1500}, {1024, 512}},
        {"tall", {600, 2400}, {256, 1024}},
        {"already small", {300, 200}, {300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PickedImage image = FileSelectorImagePicker::prepare(
            test::pngBytes(c.source), QStringLiteral("photo.png"), ImagePickRequest{});
        EXPECT_EQ(decoded(image.bytes).size(), c.expected);
        EXPECT_EQ(image.mimeType, QStringLiteral("image/png"));
    }
}

TEST(ImagePicker, ReencodesAtTheRequestedQualityAndNamesTheFileAfterItsFormat)
{
    // A pattern that changes from pixel to pixel gives the JPEG encoder detail to discard. On a
    // flat picture the two qualities below might hardly differ in size.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
    const QByteArray jpeg = encoded(photo, "jpeg", 100);
    const PickedImage fine = FileSelectorImagePicker::prepare(jpeg, QStringLiteral("IMG_1.JPEG"),
                                                              ImagePickRequest{{1024, 1024}, 88});
    // Only the quality differs from the pick above, so the smaller result shows that the requested
    // value reaches the encoder.
    const PickedImage coarse = FileSelectorImagePicker::prepare(jpeg, QStringLiteral("IMG_1.JPEG"),
                                                                ImagePickRequest{{1024, 1024}, 20});
    EXPECT_EQ(fine.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(fine.name, QStringLiteral("IMG_1.jpg"));
    // 1600x1200 is limited by its width: 1200 * 1024 / 1600 gives 768.
    EXPECT_EQ(decoded(fine.bytes).size(), QSize(1024, 768));
    EXPECT_LT(coarse.bytes.size(), fine.bytes.size());

    // A format the service does not take becomes JPEG, or PNG with transparency.
    if (QImageWriter::supportedImageFormats().contains("tiff")) {
        // TIFF support is an optional Qt plugin, hence the check around this part. The transparent
        // pixels rule out JPEG, which has no alpha channel.
        QImage clear(40, 40, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        EXPECT_EQ(
            FileSelectorImagePicker::prepare(encoded(clear, "tiff"), QStringLiteral("a.tif"), {})
                .mimeType,
            QStringLiteral("image/png"));
    }
    // This picture is opaque, so it becomes a JPEG and the .bmp in its name is replaced to match.
    EXPECT_EQ(FileSelectorImagePicker::prepare(encoded(photo.scaled(40, 40), "bmp"),
                                               QStringLiteral("b.bmp"), {})
                  .name,
              QStringLiteral("b.jpg"));
    EXPECT_THROW(FileSelectorImagePicker::prepare("not an image", QStringLiteral("x.png"), {}),
                 ImagePickException);
}

TEST(ImagePicker, OpensAnImagesOnlyPanelAndReadsThePickedFile)
{
    test::TestEngine engine;
    FileSelectorImagePicker picker{FileSelector(engine.messenger())};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("me.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::pngBytes({2000, 2000}));
    // Closing flushes the data, so the picker finds the complete file when it opens the path.
    file.close();

    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    const auto picked = test::runTask(picker.pickImage({}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, QStringLiteral("me.png"));
    // 2000x2000 shrinks to 1024x1024, so a picked file goes through the same default bound as
    // prepare.
    EXPECT_EQ(decoded(picked->bytes).size(), QSize(1024, 1024));
    const QVariant types =
        engine.fileSelector().calls().value(0).argument(QStringLiteral("acceptedTypes"));
    EXPECT_TRUE(types.toList().size() == 1) << "one group: images";

    // The queued path was used up by the first pick, so this panel has no reply and yields no
    // image.
    EXPECT_EQ(test::runTask(picker.pickImage({})), std::nullopt) << "cancelled";
}

TEST(ImagePicker, PicksSeveralInOneMultipleChoicePanelUpToTheLimit)
{
    test::TestEngine engine;
    FileSelectorImagePicker picker{FileSelector(engine.messenger())};
    QTemporaryDir dir;
    QStringList paths;
    // Four files are offered although at most two will be asked for, so the limit has something to
    // cut. Each QFile closes at the end of its round.
    for (const char *name : {"a.png", "b.png", "c.png", "d.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::pngBytes({1600, 400}));
        paths << path;
    }
    // An empty maxSize switches scaling off. With the default bound the 1600x400 files would come
    // back as 1024x256.
    ImagePickRequest asTaken;
    asTaken.maxSize = QSize();
    asTaken.quality = 92;

    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), paths);
    const QList<PickedImage> picked = test::runTask(picker.pickImages(asTaken, 2));
    ASSERT_EQ(picked.size(), 2) << "the dialog's first two";
    EXPECT_EQ(picked[0].name, QStringLiteral("a.png"));
    EXPECT_EQ(picked[1].name, QStringLiteral("b.png"));
    EXPECT_EQ(decoded(picked[0].bytes).size(), QSize(1600, 400)) << "an empty bound keeps the size";
    EXPECT_TRUE(
        engine.fileSelector().calls().value(0).argument(QStringLiteral("multiple")).toBool());

    EXPECT_TRUE(test::runTask(picker.pickImages(asTaken, 3)).isEmpty()) << "cancelled";
    // A limit of zero returns at once without opening a panel, which is why the count below is 2:
    // the first pick and the cancelled one.
    EXPECT_TRUE(test::runTask(picker.pickImages(asTaken, 0)).isEmpty());
    EXPECT_EQ(engine.fileSelector().calls().size(), 2) << "no panel for nothing to pick";

    // One unreadable file fails the whole pick, as a single pick would fail.
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // The readable file comes first, so the exception shows that an image already prepared is not
    // returned on its own.
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {paths[0], broken});
    EXPECT_THROW(test::runTask(picker.pickImages(asTaken, 3)), ImagePickException);
}

TEST(ImagePicker, ReportsTheNameAndTypeOfTheFileAsPickedBesideWhatItPrepared)
{
    // The smallest GIF: Qt reads GIFs but cannot write them, so it is prepared as another type.
    const QByteArray gif =
        QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    // Makes sure that Qt can read this GIF here; otherwise the cases below would fail for a reason
    // unrelated to the picker.
    ASSERT_FALSE(QImage::fromData(gif).isNull());
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    // Pairs the input with the type expected for the file as picked. The prepared type is only
    // compared for being the same or not.
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString name;
        QString pickedType;
        bool sameType; // the prepared type is the picked one
    };
    // The picked type follows the bytes, not the name: a PNG without an extension or called
    // wrong.jpg is still image/png. The names must come back unchanged, including capitals and
    // spaces.
    const Case cases[] = {
        {"a GIF", gif, QStringLiteral("anim.gif"), QStringLiteral("image/gif"), false},
        {"a JPEG named .JPG", encoded(photo, "jpeg"), QStringLiteral("IMG 2.JPG"),
         QStringLiteral("image/jpeg"), true},
        {"a PNG without an extension", test::pngBytes({8, 8}), QStringLiteral("screenshot"),
         QStringLiteral("image/png"), true},
        {"a PNG named .jpg", test::pngBytes({8, 8}), QStringLiteral("wrong.jpg"),
         QStringLiteral("image/png"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PickedImage image = FileSelectorImagePicker::prepare(c.bytes, c.name, {});
        EXPECT_EQ(image.pickedName, c.name);
        EXPECT_EQ(image.pickedMimeType, c.pickedType);
        // For the GIF this only requires that the prepared type differs. It does not fix which
        // type replaces it.
        EXPECT_EQ(image.mimeType == c.pickedType, c.sameType) << image.mimeType.toStdString();
    }

    test::TestEngine engine;
    FileSelectorImagePicker picker{FileSelector(engine.messenger())};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("moving.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
    file.close();
    // Repeats the GIF case through the panel, where the picker starts from a full path and has to
    // derive the name itself.
    engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    const QList<PickedImage> picked = test::runTask(picker.pickImages({QSize(), 92}, 1));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].pickedName, QStringLiteral("moving.gif")) << "the name, not the path";
    EXPECT_EQ(picked[0].pickedMimeType, QStringLiteral("image/gif"));
}

} // namespace
} // namespace orvat
