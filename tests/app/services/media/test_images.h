#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace orvat::test {

// The bytes of a PNG of `size` in one `color`.
QByteArray pngBytes(QSize size, QColor color = QColor(0x2C, 0x8F, 0xA3));

// A PNG with a gradient sky, a sun and hills, for pictures a person looks at.
QByteArray scenicPngBytes(QSize size);

// A 200 answer carrying image bytes that caches may keep for an hour.
QByteArray cacheableImageResponse(const QByteArray &body);

} // namespace orvat::test
