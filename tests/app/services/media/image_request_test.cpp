/*
 * Checks the size an image is decoded to, first as plain arithmetic and then on real encoded
 * bytes. The table tests decodedImageSize alone, with no image involved. The later tests encode a
 * picture, decode it with a bound and compare the resulting size, so they also show that the
 * decoder applies the same rules to each format and to rotated images.
 */
#include "app/services/media/image_decoder.h"
#include "app/services/media/image_request.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(DecodedImageSize, KeepsTheAspectRatioAndNeverGrows)
{
    struct Case
    {
        QSize natural;
        QSize bound;
        DecodeFit fit;
        QSize expected;
    };
    // Within scales by the smaller ratio and Cover by the larger. For 400x200 in 100x100 the
    // ratios are 0.25 and 0.5, which gives 100x50 and 200x100. A zero side of the bound sets no
    // limit. 4000x1 scaled to a width of 100 would have a height of 0.025, which is raised to 1. A
    // source with an empty side has no valid size, so the result is a default QSize.
    const Case cases[] = {
        {{400, 200}, {100, 100}, DecodeFit::Within, {100, 50}},
        {{400, 200}, {100, 100}, DecodeFit::Cover, {200, 100}},
        {{200, 400}, {100, 100}, DecodeFit::Cover, {100, 200}},
        {{400, 200}, {100, 0}, DecodeFit::Within, {100, 50}}, // one side bounded
        {{400, 200}, {0, 50}, DecodeFit::Cover, {100, 50}},
        {{400, 200}, {0, 0}, DecodeFit::Within, {400, 200}},      // unbounded
        {{400, 200}, {800, 800}, DecodeFit::Cover, {400, 200}},   // no upscaling
        {{300, 100}, {480, 480}, DecodeFit::Within, {300, 100}},  // thumbnail of a small image
        {{10000, 5000}, {0, 0}, DecodeFit::Within, {4096, 2048}}, // the hard cap
        {{4000, 1}, {100, 100}, DecodeFit::Within, {100, 1}},     // never below one pixel
        {{0, 100}, {100, 100}, DecodeFit::Within, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodedImageSize(c.natural, c.bound, c.fit), c.expected)
            << c.natural.width() << "x" << c.natural.height() << " in " << c.bound.width() << "x"
            << c.bound.height();
    }
}

// The transformation is stored beside the pixels as an orientation, and the pixels stay as they
// are in image. It has to be set before write to get into the file.
QByteArray
encode(const QImage &image, const char *format,
       QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

TEST(ImageDecoder, DecodesToTheBoundInEveryFormatTheAppReceives)
{
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    // Qt writes no GIF: a 400x200 screen with a one-pixel frame, by hand.
    const QByteArray gif = QByteArray::fromHex("474946383961"
                                               "9001c800"
                                               "800000"
                                               "ffffff000000"
                                               "2c0000000001000100"
                                               "00"
                                               "02024401"
                                               "00"
                                               "3b");
    // The same 400x200 shape in each format, so one expected size serves them all.
    const std::pair<const char *, QByteArray> inputs[] = {
        {"png", encode(source, "png")},
        {"jpeg", encode(source, "jpeg")},
        {"webp", encode(source, "webp")},
        {"gif", gif},
    };
    for (const auto &[format, bytes] : inputs) {
        const DecodedImage decoded = decodeImageBytes(bytes, QSize(100, 100), DecodeFit::Within);
        // Stops at the first format that fails and prints the decoder's own error, since the size
        // of a failed image would say nothing.
        ASSERT_TRUE(decoded.ok()) << format << ": " << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), QSize(100, 50)) << format;
    }
}

TEST(ImageDecoder, BoundsAnImageTurnedByItsOrientationAsItIsShown)
{
    // Stored landscape, shown portrait.
    QImage source(200, 100, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    // Shown turned, the picture is 100x200, and fitting that into 50x50 gives 25x50. Applying the
    // bound to the stored 200x100 would give 50x25 instead.
    const QByteArray jpeg = encode(source, "jpeg", QImageIOHandler::TransformationRotate90);
    const DecodedImage decoded = decodeImageBytes(jpeg, QSize(50, 50), DecodeFit::Within);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.image.size(), QSize(25, 50));
}

TEST(ImageDecoder, FailsOnBytesThatAreNoImage)
{
    // Text, no bytes at all and a missing resource all have to end in a result that is not ok,
    // without an exception.
    EXPECT_FALSE(decodeImageBytes("<html>not found</html>", {}, DecodeFit::Within).ok());
    EXPECT_FALSE(decodeImageBytes({}, {}, DecodeFit::Within).ok());
    EXPECT_FALSE(decodeImageFile(QStringLiteral(":/assets/none.png"), {}, DecodeFit::Within).ok());
}

} // namespace
} // namespace orvat
