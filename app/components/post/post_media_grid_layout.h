#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace orvat {

// Where the parts of a post's image grid go, from the top of the grid.
struct PostMediaGridGeometry
{
    QList<QRect> cells;
    // Empty when there is no status line.
    QRect statusLine;
    // Empty unless the grid shows only the "unavailable" button.
    QRect unavailableButton;
    int height = 0;
};

// What decides the geometry.
struct PostMediaGridShape
{
    int cellCount = 0;
    // Width over height of the one image of a single cell, once known.
    std::optional<qreal> singleRatio;
    std::optional<int> maxWidth;
    bool statusLine = false;
    bool unavailableButton = false;
};

namespace PostMediaGridMetrics {
inline constexpr int topGap = 8;
inline constexpr int cellGap = 4;
inline constexpr int cellRadius = 12;
inline constexpr int maxCells = 9;
inline constexpr int statusLineHeight = 28;
inline constexpr int unavailableButtonHeight = 36;
inline constexpr qreal minSingleRatio = 0.75;
inline constexpr qreal maxSingleRatio = 16.0 / 9.0;
} // namespace PostMediaGridMetrics

// 1 cell: 1 column; 2 or 4 cells: 2; anything else 3.
int postMediaGridColumns(int cellCount);

// The learned ratio held between 0.75 and 16/9; 16/9 while unknown or unusable.
qreal clampedSingleImageRatio(std::optional<qreal> learned);

// The ratio of an image's pixel size, or nothing for an empty size.
std::optional<qreal> imageRatio(QSize pixelSize);

// Nothing to show (no cells, no status line, no button) takes no height at all.
PostMediaGridGeometry layoutPostMediaGrid(int width, const PostMediaGridShape &shape);

} // namespace orvat
