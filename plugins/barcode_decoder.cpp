/*
 * Converts an image to 8-bit gray, lets ZXing search it and turns the valid results into maps
 * ready for a channel.
 */
#include "barcode_decoder.h"

// text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace orvat {

QVariantList decodeBarcodes(const QImage &image)
{
    QVariantList found;
    if (image.isNull())
        return found;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into gray, which must outlive the search. The row stride is passed
    // because QImage pads rows to four bytes: a width of 101 takes 104 bytes a row.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Both hints trade speed for finding more codes, including ones turned on their side.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        found.append(QVariantMap{
            {QStringLiteral("text"), QString::fromStdString(result.text())},
            {QStringLiteral("format"), QString::fromLatin1(ZXing::ToString(result.format()))}});
    }
    return found;
}

} // namespace orvat
