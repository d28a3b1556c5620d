#pragma once

#include "media_store.h"

#include <QImage>

namespace orvat::standin {

// The image as a JPEG of `quality`, or as a PNG where this Qt cannot write
// JPEG.
PaintedMedia encodeJpegOrPng(const QImage &image, int quality);

} // namespace orvat::standin
