/*
 * Saves PNG bytes at a place the user picks. saveQrImageWithNotice() calls saveQrImage(), which
 * forwards to saveDesktopQrImage() for the dialog and the write. Platform and media file errors
 * become QrImageSaveException on the way up, and the top layer turns the outcome into text or
 * nothing.
 */
#include "qr_image_saver.h"

#include "attachment_file_io.h"
#include "attachment_file_name.h"
#include "framework/plugins/platform_exception.h"
#include "media_file_exception.h"

namespace orvat {

namespace {

QString pngFileName(const QString &fileName)
{
    // Callers build the name from group or user names, which come from outside.
    QString name = attachmentFileName(fileName.trimmed());
    // The test runs on a lowercase copy, so "code.PNG" stays as it is while "code.jpg" becomes
    // "code.jpg.png".
    if (!name.toLower().endsWith(QLatin1String(".png")))
        name += QLatin1String(".png");
    return name;
}

} // namespace

QrImageSaveException::QrImageSaveException(const std::string &detail)
    : QrImageSaveException(QString::fromUtf8(kQrImageSaveFailedText), detail)
{}

QrImageSaveException::QrImageSaveException(QString message, const std::string &detail)
    : std::runtime_error(detail)
    , m_message(std::move(message))
{}

QCoro::Task<QrImageSaveResult> saveDesktopQrImage(FilePicker picker, QByteArray pngBytes,
                                                  QString fileName)
{
    SaveFileRequest request;
    request.fileName = pngFileName(fileName);
    request.extensions = {QStringLiteral("png")};
    try {
        const std::optional<QString> path = co_await picker.saveFile(request);
        // A missing path and an empty one both count as cancelling, and nothing is written.
        if (!path || path->isEmpty())
            co_return QrImageSaveResult::cancelled;
        co_await writeReceivedFile(*path, pngBytes);
    } catch (const PlatformException &error) {
        // The original text goes to what() for the log; the user sees the fixed message. Other
        // exception types pass through unchanged.
        throw QrImageSaveException(error.what());
    } catch (const MediaFileException &error) {
        throw QrImageSaveException(error.what());
    }
    co_return QrImageSaveResult::saved;
}

QCoro::Task<QrImageSaveResult> saveQrImage(FilePicker picker, QByteArray pngBytes, QString fileName)
{
    return saveDesktopQrImage(std::move(picker), std::move(pngBytes), std::move(fileName));
}

QCoro::Task<std::optional<QString>> saveQrImageWithNotice(FilePicker picker, QByteArray pngBytes,
                                                          QString fileName)
{
    try {
        auto saving = saveQrImage(std::move(picker), std::move(pngBytes), std::move(fileName));
        const QrImageSaveResult result = co_await std::move(saving);
        if (result == QrImageSaveResult::saved)
            co_return QStringLiteral("已保存图片文件");
    } catch (const QrImageSaveException &e) {
        co_return e.message();
    } catch (...) {
        co_return QStringLiteral("保存失败，请稍后重试");
    }
    // Reached when the user cancelled, which calls for no notice.
    co_return std::nullopt;
}

} // namespace orvat
