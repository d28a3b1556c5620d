#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// File work of media messages, off the UI thread.

// The file's bytes; nothing when it cannot be read or exceeds `maxBytes`.
QCoro::Task<std::optional<QByteArray>> readFileAsync(QString path, qint64 maxBytes);

// Writes through a temporary file renamed over `path`; false when that failed.
QCoro::Task<bool> writeFileAsync(QString path, QByteArray bytes);

struct PreparedImage
{
    int width = 0;
    int height = 0;
    // A smaller copy (PNG) when the image is larger than a thumbnail.
    std::optional<QByteArray> thumbnail;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// Nothing when the bytes are not an image.
QCoro::Task<std::optional<PreparedImage>> prepareImageAsync(QByteArray bytes);

} // namespace orvat
