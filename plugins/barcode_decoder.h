#pragma once

#include <QImage>
#include <QVariantList>

namespace orvat {

// Finds QR and bar codes in an image: a list of {"text", "format"}, empty when
// there is none. Pure computation; safe to run on a worker thread.
QVariantList decodeBarcodes(const QImage &image);

} // namespace orvat
