/*
 * Moves blocking file and image work to Qt's thread pool and brings the result back through a
 * coroutine. Each coroutine hands copies of its arguments to a plain worker function, which
 * reports failure by an empty optional or false.
 */
#include "media_io.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {
constexpr int kThumbnailEdge = 198;

std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    // The size is checked before reading, so a file over the limit is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when it fails midway; the error state tells a partial read
    // from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, so the file already at `path` stays as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<PreparedImage> prepareImage(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    PreparedImage out;
    out.width = image.width();
    out.height = image.height();
    // One edge over the limit is enough: 396x200 becomes 198x100, while 198x198 gets no thumbnail.
    if (image.width() > kThumbnailEdge || image.height() > kThumbnailEdge) {
        const QImage small = image.scaled(kThumbnailEdge, kThumbnailEdge, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // If encoding fails, the image's own size is still returned, without a thumbnail.
        if (small.save(&buffer, "PNG")) {
            out.thumbnail = encoded;
            out.thumbnailWidth = small.width();
            out.thumbnailHeight = small.height();
        }
    }
    return out;
}
} // namespace

QCoro::Task<std::optional<QByteArray>> readFileAsync(QString path, qint64 maxBytes)
{
    co_return co_await QtConcurrent::run(readFile, path, maxBytes);
}

QCoro::Task<bool> writeFileAsync(QString path, QByteArray bytes)
{
    co_return co_await QtConcurrent::run(writeFile, path, bytes);
}

QCoro::Task<std::optional<PreparedImage>> prepareImageAsync(QByteArray bytes)
{
    co_return co_await QtConcurrent::run(prepareImage, bytes);
}

} // namespace orvat
