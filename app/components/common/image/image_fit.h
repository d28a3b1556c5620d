#pragma once

#include <QRectF>
#include <Qt>

namespace orvat {

// How an image fills the box it is shown in.
enum class ImageFit {
    Fill,      // stretched to the box
    Contain,   // as large as fits, whole
    Cover,     // as small as covers the box, cropped
    FitWidth,  // the box's width, cropped or padded vertically
    FitHeight, // the box's height, cropped or padded horizontally
    None,      // its own size, cropped or padded
    ScaleDown, // as Contain, but never larger than its own size
};

// Where an image of `imageSize` (logical pixels) is drawn for `box`; the
// rectangle may reach outside the box, which then clips it.
QRectF fittedImageRect(QSizeF imageSize, const QRectF &box, ImageFit fit,
                       Qt::Alignment alignment = Qt::AlignCenter);

} // namespace orvat
