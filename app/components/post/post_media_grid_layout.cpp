/*
 * Computes the grid's rectangles by arithmetic alone, touching no widget. layoutPostMediaGrid
 * moves a y offset down from the top gap, past either the lone button or the cells and then the
 * status line, and the offset reached is the height. One cell takes its height from the clamped
 * image ratio, while several are squares.
 */
#include "post_media_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace orvat {

using namespace PostMediaGridMetrics;

int postMediaGridColumns(int cellCount)
{
    if (cellCount == 1)
        return 1;
    if (cellCount == 2 || cellCount == 4)
        return 2;
    return 3;
}

qreal clampedSingleImageRatio(std::optional<qreal> learned)
{
    // std::clamp would let a NaN through unchanged, so it is caught first.
    if (!learned || !std::isfinite(*learned) || *learned <= 0)
        return maxSingleRatio;
    return std::clamp(*learned, minSingleRatio, maxSingleRatio);
}

std::optional<qreal> imageRatio(QSize pixelSize)
{
    if (pixelSize.width() <= 0 || pixelSize.height() <= 0)
        return std::nullopt;
    return qreal(pixelSize.width()) / qreal(pixelSize.height());
}

PostMediaGridGeometry layoutPostMediaGrid(int width, const PostMediaGridShape &shape)
{
    PostMediaGridGeometry geometry;
    const int cells = std::clamp(shape.cellCount, 0, maxCells);
    if (width <= 0 || (cells == 0 && !shape.statusLine && !shape.unavailableButton))
        return geometry;
    const int available = shape.maxWidth ? std::min(width, std::max(0, *shape.maxWidth)) : width;
    int y = topGap;
    if (shape.unavailableButton) {
        geometry.unavailableButton = QRect(0, y, available, unavailableButtonHeight);
        geometry.height = geometry.unavailableButton.bottom() + 1;
        return geometry;
    }
    if (cells == 1) {
        const qreal ratio = clampedSingleImageRatio(shape.singleRatio);
        // A width of 320 at 16/9 gives 180.
        const int height = std::max(1, int(std::lround(available / ratio)));
        geometry.cells.append(QRect(0, y, available, height));
        y += height;
    } else if (cells > 1) {
        const int columns = postMediaGridColumns(cells);
        // Whole pixels only: 322 in three columns gives sides of 104 with 2 pixels left over at
        // the right. Five cells then need (5 + 2) / 3 = 2 rows, 212 pixels high.
        const int side = std::max(1, (available - (columns - 1) * cellGap) / columns);
        const int rows = (cells + columns - 1) / columns;
        for (int i = 0; i < cells; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            geometry.cells.append(
                QRect(column * (side + cellGap), y + row * (side + cellGap), side, side));
        }
        y += rows * side + (rows - 1) * cellGap;
    }
    if (shape.statusLine) {
        // The gap separates the line from cells; alone, it starts at the top gap.
        if (cells > 0)
            y += cellGap;
        geometry.statusLine = QRect(0, y, available, statusLineHeight);
        y += statusLineHeight;
    }
    geometry.height = y;
    return geometry;
}

} // namespace orvat
