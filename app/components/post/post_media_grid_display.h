#pragma once

#include "app/models/post/post_media.h"
#include "post_media_grid_input.h"

#include <QList>
#include <exception>
#include <optional>

namespace orvat {

// Where the grid's request for a post's media stands.
struct PostMediaGridResult
{
    enum class State { Pending, Loaded, Failed };

    State state = State::Pending;
    std::optional<PostMediaSet> set;
    std::exception_ptr error;
};

// One filled cell.
struct PostMediaGridCell
{
    // Drawn cropped when the grid has several cells.
    QString gridUrl;
    // The full-size form, tried when the small one fails.
    QString originalUrl;
    // Drawn whole when it is the only cell.
    QString singleUrl;

    // The address the cell loads, as the only cell or one of several.
    QString url(bool single) const { return single ? singleUrl : gridUrl; }
};

// What the grid shows for one state of its request.
struct PostMediaGridDisplay
{
    // Only the "图片暂不可用，点击重试" button.
    bool unavailableOnly = false;
    // Empty cells drawn while the media is on its way.
    int placeholders = 0;
    QList<PostMediaGridCell> cells;
    // The number of images the post has, when known.
    std::optional<int> total;
    // Empty: no status line.
    QString statusText;
    bool statusTappable = false;

    int cellCount() const { return placeholders > 0 ? placeholders : int(cells.size()); }
    bool isEmpty() const { return !unavailableOnly && cellCount() == 0 && statusText.isEmpty(); }
};

// The state around a result that the display depends on.
struct PostMediaGridContext
{
    bool compatibilityMode = false;
    bool markedUnavailable = false;
    // Cells shown the last time the grid had a result.
    int lastShownCount = 0;
};

PostMediaGridDisplay postMediaGridDisplay(const PostMediaGridInput &input,
                                          const PostMediaGridResult &result,
                                          const PostMediaGridContext &context);

// "查看第N张图片", with "，共M张" when the total is known.
QString postMediaCellAccessibleName(int position, std::optional<int> total);

} // namespace orvat
