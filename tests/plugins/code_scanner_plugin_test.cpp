/*
 * Checks the code scanner plugin through its method channel, without needing a camera. Pictures
 * are generated, saved to a temporary directory and passed by path to decodeImage, which separates
 * a picture without a code from a file that is no picture. The live scanner is tested only on
 * machines without a camera, where it must refuse promptly.
 */
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/code_scanner_plugin.h"
#include "plugins/media_backend.h"

#include <QCameraDevice>
#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qrencode.h>

using namespace orvat;
using orvat::test::callPlugin;

namespace {

const QString kChannel = QString::fromLatin1(channels::kCodeScanner);

// A QR code as a picture: `scale` pixels per module and a four-module margin.
QImage qrImage(const QByteArray &text, int scale = 6)
{
    // Version 0 lets the library pick the smallest size that fits, and 8-bit mode stores the UTF-8
    // bytes as they are.
    QRcode *code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    // The null image returned here cannot be saved, so the caller's check on save() fails.
    if (!code)
        return {};
    const int margin = 4;
    // The margin counts on both sides: a code 21 modules wide gives (21 + 8) * 6 = 174 pixels.
    const int side = (code->width + 2 * margin) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of a module's byte says whether it is black; the other bits
            // describe its role in the symbol.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel((x + margin) * scale + dx, (y + margin) * scale + dy,
                                   qRgb(0, 0, 0));
        }
    }
    // The code was allocated by the library and must be released by it.
    QRcode_free(code);
    return image;
}

} // namespace

TEST(CodeScannerPlugin, DecodesImageFilesWithoutACamera)
{
    QTemporaryDir dir;
    const QString qrPath = dir.filePath(QStringLiteral("qr.png"));
    // The Chinese characters make the test cover multi-byte text as well as ASCII.
    const QByteArray text = "sorvane://user/10001 群号：你好";
    ASSERT_TRUE(qrImage(text).save(qrPath));
    const QString blankPath = dir.filePath(QStringLiteral("blank.png"));
    QImage blank(120, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(blankPath));
    const QString notImage = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(notImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    // Closing flushes the text to disk before the plugin opens the file.
    file.close();

    BinaryMessenger messenger;
    CodeScannerPlugin plugin(&messenger);
    const auto decode = [&](const QString &path) {
        return callPlugin(&messenger, kChannel, QStringLiteral("decodeImage"),
                          QVariantMap{{QStringLiteral("path"), path}});
    };

    const auto found = decode(qrPath);
    ASSERT_TRUE(found.isSuccess());
    ASSERT_EQ(found.value().toList().size(), 1);
    const QVariantMap code = found.value().toList().constFirst().toMap();
    EXPECT_EQ(code.value(QStringLiteral("text")).toString(), QString::fromUtf8(text));
    EXPECT_EQ(code.value(QStringLiteral("format")).toString(), QStringLiteral("QRCode"));

    // Finding no code is a success with an empty list; only an unreadable or missing file is an
    // error.
    const auto none = decode(blankPath);
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.value().toList().isEmpty());

    EXPECT_EQ(decode(notImage).errorCode(), QLatin1String(channels::kErrorFailure));
    EXPECT_EQ(decode(dir.filePath(QStringLiteral("missing.png"))).errorCode(),
              QLatin1String(channels::kErrorFailure));
}

TEST(CodeScannerPlugin, WithoutACameraTheLiveScannerIsUnavailableAtOnce)
{
    ensureMediaBackend();
    // With a camera present, start could really begin scanning, so the expectations below would
    // not hold.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    BinaryMessenger messenger;
    CodeScannerPlugin plugin(&messenger);

    const auto available = callPlugin(&messenger, kChannel, QStringLiteral("isAvailable"));
    EXPECT_EQ(available.value(), QVariant(false));
    const auto started = callPlugin(&messenger, kChannel, QStringLiteral("start"));
    EXPECT_EQ(started.errorCode(), QLatin1String(channels::kErrorUnavailable));
    EXPECT_LT(started.elapsed.count(), 1000);
    // Stopping is allowed even though the start before it failed.
    EXPECT_TRUE(callPlugin(&messenger, kChannel, QStringLiteral("stop")).isSuccess());
}
