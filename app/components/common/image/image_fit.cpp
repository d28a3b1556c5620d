/*
 * Places an image in a box in two steps: the fit derives a size from the two side ratios, then the
 * alignment positions that size on each axis.
 */
#include "image_fit.h"

#include <algorithm>

namespace orvat {

QRectF fittedImageRect(QSizeF imageSize, const QRectF &box, ImageFit fit, Qt::Alignment alignment)
{
    // An empty image would divide by zero below; an empty box has nothing to show.
    if (imageSize.isEmpty() || box.isEmpty())
        return {};
    const qreal sx = box.width() / imageSize.width();
    const qreal sy = box.height() / imageSize.height();
    QSizeF size;
    switch (fit) {
    case ImageFit::Fill:
        size = box.size();
        break;
    case ImageFit::Contain:
        // For a 200 by 100 image in a 100 by 100 box, sx is 0.5 and sy is 1: Contain gives 100 by
        // 50, Cover 200 by 100.
        size = imageSize * std::min(sx, sy);
        break;
    case ImageFit::Cover:
        size = imageSize * std::max(sx, sy);
        break;
    case ImageFit::FitWidth:
        size = imageSize * sx;
        break;
    case ImageFit::FitHeight:
        size = imageSize * sy;
        break;
    case ImageFit::None:
        size = imageSize;
        break;
    case ImageFit::ScaleDown:
        size = imageSize * std::min({sx, sy, 1.0});
        break;
    }

    // Centred unless a side is named; the Cover example starts at -50.
    qreal x = box.left() + (box.width() - size.width()) / 2;
    if (alignment & Qt::AlignLeft)
        x = box.left();
    else if (alignment & Qt::AlignRight)
        x = box.left() + box.width() - size.width();
    qreal y = box.top() + (box.height() - size.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = box.top();
    else if (alignment & Qt::AlignBottom)
        y = box.top() + box.height() - size.height();
    return {QPointF(x, y), size};
}

} // namespace orvat
