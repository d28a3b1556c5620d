#include "image_decoder.h"

#include <QBuffer>
#include <QImageReader>

namespace orvat {

namespace {

// Images larger than this when decoded are refused rather than allocated.
constexpr int kAllocationLimitMegabytes = 128;

DecodedImage decode(QImageReader &reader, QSize bound, DecodeFit fit)
{
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {{}, reader.errorString()};

    // The bound applies to the image as shown; the reader scales the image as
    // stored, before it turns it upright.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize target = decodedImageSize(upright, bound, fit);
    const QSize scaled = turned ? target.transposed() : target;
    if (scaled != stored)
        reader.setScaledSize(scaled);

    QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return {std::move(image), {}};
}

} // namespace

DecodedImage decodeImageBytes(const QByteArray &bytes, QSize bound, DecodeFit fit)
{
    if (bytes.isEmpty())
        return {{}, QStringLiteral("empty image body")};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, bound, fit);
}

DecodedImage decodeImageFile(const QString &path, QSize bound, DecodeFit fit)
{
    QImageReader reader(path);
    return decode(reader, bound, fit);
}

} // namespace orvat
