#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// A cover crop that could not be made (an unreadable or oversized picture,
// an empty crop, a failed encoding).
class CoverCropError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxCoverSide = 2048;

// "39:19" as its width-to-height ratio; nothing for anything else.
std::optional<qreal> coverCropAspect(const QString &ratio);

// The size a crop of `crop` pixels is written at: the longest side at most
// 2048 (never enlarged), each side rounded and kept between 1 and 2048.
QSize coverOutputSize(QSizeF crop);

// Decodes a picked picture upright, refusing one whose decoded size passes
// the allocation limit; CoverCropError when it cannot be read.
QImage decodeCoverSource(const QByteArray &bytes);

// `crop` (in the upright picture's pixels) of `source`, at coverOutputSize,
// as PNG. Any thread.
QByteArray cropCoverPng(const QImage &source, QRectF crop);

// A picked cover for the crop page: the picture scaled to fit
// `previewBound` for drawing, and its full upright size.
struct CoverCropSource
{
    QImage preview;
    QSize size;
};
QCoro::Task<CoverCropSource> decodeCoverSourceInBackground(QByteArray bytes, QSize previewBound);

// Both steps on the thread pool, so the window keeps drawing.
QCoro::Task<QByteArray> cropCoverPngInBackground(QByteArray bytes, QRectF crop);

} // namespace orvat
