/*
 * Turns picked picture bytes into an upright image, cuts the chosen rectangle out of it and
 * encodes the cut as PNG with its sides capped. The synchronous functions throw CoverCropError.
 * The background versions run them on the thread pool through small wrappers that catch exceptions
 * there and hand back an error text, which the awaiting coroutine throws again as CoverCropError.
 */
#include "cover_crop.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

// A 6000 x 6000 photo decodes to about 137 MiB; anything past this is refused.
constexpr int kAllocationLimitMegabytes = 160;

// The awaiting coroutine decides by `error` alone: empty text means success, anything else is
// thrown and `png` is ignored.
struct Outcome
{
    QByteArray png;
    QString error;
};

Outcome cropNow(const QByteArray &bytes, QRectF crop)
{
    try {
        return {cropCoverPng(decodeCoverSource(bytes), crop), {}};
    } catch (const std::exception &error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

struct SourceOutcome
{
    CoverCropSource source;
    QString error;
};

SourceOutcome previewNow(const QByteArray &bytes, QSize bound)
{
    try {
        const QImage image = decodeCoverSource(bytes);
        // One side past the bound is enough to scale down; a smaller picture is kept as it is,
        // never enlarged. The full size travels beside the preview, since crops are given in
        // full-size pixels.
        QImage preview = image.width() > bound.width() || image.height() > bound.height()
                             ? image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image;
        return {{std::move(preview), image.size()}, {}};
    } catch (const std::exception &error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

} // namespace

std::optional<qreal> coverCropAspect(const QString &ratio)
{
    const QStringList parts = ratio.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okWidth = false;
    bool okHeight = false;
    const int width = parts[0].toInt(&okWidth);
    const int height = parts[1].toInt(&okHeight);
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
        return std::nullopt;
    // "39:19" gives about 2.05, while "39", "39:19:1" and "0:19" have already been turned away, so
    // the divisor is above zero.
    return qreal(width) / qreal(height);
}

QSize coverOutputSize(QSizeF crop)
{
    const qreal longest = std::max(crop.width(), crop.height());
    // A 4096 x 2000 crop gets scale 0.5 and comes out at 2048 x 1000.
    const qreal scale = longest > kMaxCoverSide ? kMaxCoverSide / longest : 1.0;
    const auto side = [scale](qreal value) {
        // The lower bound matters for thin crops: 5000 x 1 scales its short side to about 0.41,
        // which rounds to 0 and is raised to 1.
        return std::clamp(int(std::lround(value * scale)), 1, kMaxCoverSide);
    };
    return {side(crop.width()), side(crop.height())};
}

QImage decodeCoverSource(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture while reading, so crop coordinates refer to
    // the upright picture.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull())
        throw CoverCropError("cover source unreadable: " + reader.errorString().toStdString());
    return image;
}

QByteArray cropCoverPng(const QImage &source, QRectF crop)
{
    const QRect area = crop.toAlignedRect().intersected(source.rect());
    if (area.isEmpty())
        throw CoverCropError("cover crop empty");
    // The size comes from the fractional crop, not from `area`, which grew outward to whole
    // pixels. A crop from x 0.3 with width 10.4 copies 11 columns but is written 10 wide, hence
    // the scaling below.
    const QSize size = coverOutputSize(crop.intersected(QRectF(source.rect())).size());
    QImage cut = source.copy(area);
    if (cut.size() != size)
        cut = cut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!cut.save(&buffer, "PNG") || png.isEmpty())
        throw CoverCropError("cover encoding failed");
    return png;
}

QCoro::Task<CoverCropSource> decodeCoverSourceInBackground(QByteArray bytes, QSize previewBound)
{
    auto job = QtConcurrent::run(previewNow, std::move(bytes), previewBound);
    SourceOutcome outcome = co_await job;
    if (!outcome.error.isEmpty())
        throw CoverCropError(outcome.error.toStdString());
    co_return std::move(outcome.source);
}

QCoro::Task<QByteArray> cropCoverPngInBackground(QByteArray bytes, QRectF crop)
{
    auto job = QtConcurrent::run(cropNow, std::move(bytes), crop);
    const Outcome outcome = co_await job;
    if (!outcome.error.isEmpty())
        throw CoverCropError(outcome.error.toStdString());
    co_return outcome.png;
}

} // namespace orvat
