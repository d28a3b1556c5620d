#pragma once

#include "app/models/post/feed_post.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvat {

class BookmarkGroupDetailState;

// One row of the detail page's single list: a bookmarked post with its
// organise button (and, when open, its actions), the paging row, and the
// section of bookmarks that can no longer be viewed.
struct BookmarkDetailRow
{
    enum class Kind {
        post,
        more,
        unavailableHeading,
        unavailable,
        unavailableError,
        unavailableMore
    };

    QString key;
    Kind kind = Kind::post;
    std::shared_ptr<const FeedPost> post; // post
    QString postId;                       // post, unavailable
    bool organising = false;
    QString organiseText; // "整理收藏", or "当前操作：" and the post
    QString text;         // more: the button; unavailableMore: the button
    QString error;        // more: the load-more failure
    bool enabled = true;  // the row's button

    friend bool operator==(const BookmarkDetailRow &, const BookmarkDetailRow &) = default;
};

// The rows of the state, top to bottom.
std::vector<BookmarkDetailRow> bookmarkDetailRows(const BookmarkGroupDetailState &state);

// Brings `rows` to bookmarkDetailRows(state), keeping each row whose post and
// marks did not change, so a page appended to a long list costs its own rows.
// Returns the first row that changed; none when none did. A caller that knows
// the first `standing` rows still show the state's first posts with its marks
// has only the rows after them looked at.
std::optional<std::size_t> updateBookmarkDetailRows(std::vector<BookmarkDetailRow> &rows,
                                                    const BookmarkGroupDetailState &state,
                                                    std::size_t standing = 0);

} // namespace orvat
