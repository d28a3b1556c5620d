/*
 * Turns the state of a bookmark group into the flat list of rows that the detail page shows: the
 * posts first, then paging and the bookmarks that cannot be viewed. Building from nothing is the
 * same work as updating an empty list, so one function holds the logic for both. The update goes
 * through the posts and replaces only the rows that differ, then builds the short tail afresh and
 * swaps it in whole if it changed. Its result is the index from which the caller has to refresh
 * its view.
 */
#include "bookmark_detail_rows.h"

#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"

#include <algorithm>

namespace orvat {

namespace {

using Kind = BookmarkDetailRow::Kind;

QString organiseLabel()
{
    return QStringLiteral("整理收藏");
}

BookmarkDetailRow postRow(const BookmarkGroupDetailState &state,
                          const std::shared_ptr<const FeedPost> &post)
{
    BookmarkDetailRow row;
    row.postId = QString::number(post->id);
    row.key = QStringLiteral("post:") + row.postId;
    row.post = post;
    // organising() is an optional, and an empty one equals no id, so no row is marked while
    // nothing is being organised.
    row.organising = state.organising() == row.postId;
    if (state.acting() == row.postId) {
        const QString title = post->title.trimmed();
        row.organiseText =
            QStringLiteral("当前操作：") + (title.isEmpty() ? QStringLiteral("这条收藏") : title);
    } else {
        row.organiseText = organiseLabel();
    }
    return row;
}

// Whether a row already shows the post as postRow() would, told without
// building the row: the common case of a row that stays, so it only looks at
// pointers unless the row is the one organised or acted on.
bool showsPost(const BookmarkDetailRow &row, const BookmarkGroupDetailState &state,
               const QString &label, const std::shared_ptr<const FeedPost> &post)
{
    // Compares pointers, not contents: a reloaded post in a new object counts as different here,
    // and the caller then builds the row and compares it in full.
    if (row.kind != Kind::post || row.post != post)
        return false;
    const std::optional<QString> &organising = state.organising();
    if (row.organising != (organising && *organising == row.postId))
        return false;
    // The row acted on has a label made from its title, so it is left to postRow() and the full
    // comparison.
    if (const std::optional<QString> &acting = state.acting(); acting && *acting == row.postId)
        return false;
    // Both strings normally share the one literal in organiseLabel(), so the pointer test settles
    // it without reading characters. A row still carrying "当前操作：" fails both tests and is rebuilt
    // once the action ends.
    return row.organiseText.constData() == label.constData() || row.organiseText == label;
}

// The rows after the posts: paging and the bookmarks that can no longer be viewed.
std::vector<BookmarkDetailRow> trailingRows(const BookmarkGroupDetailState &state)
{
    std::vector<BookmarkDetailRow> rows;
    // A failed load keeps the row even if hasMore() is false, so the message and the button to try
    // again stay on screen.
    if (state.hasMore() || state.loadMoreError()) {
        BookmarkDetailRow more;
        more.key = QStringLiteral("more");
        more.kind = Kind::more;
        more.text = state.loadingMore() ? QStringLiteral("加载中…") : QStringLiteral("加载更多");
        more.error = state.loadMoreError().value_or(QString());
        more.enabled = !state.loadingMore() && !state.loading();
        rows.push_back(std::move(more));
    }
    if (!state.unavailable().isEmpty()) {
        BookmarkDetailRow heading;
        heading.key = QStringLiteral("unavailable-heading");
        heading.kind = Kind::unavailableHeading;
        heading.text = QStringLiteral("不可查看的收藏");
        rows.push_back(std::move(heading));
        for (const UnavailableBookmark &bookmark : state.unavailable()) {
            BookmarkDetailRow row;
            row.key = QStringLiteral("unavailable:") + bookmark.postId;
            row.kind = Kind::unavailable;
            row.postId = bookmark.postId;
            rows.push_back(std::move(row));
        }
    }
    // An error takes the place of the paging row, so this section ends in a retry button or a load
    // button, not both.
    if (state.unavailableError()) {
        BookmarkDetailRow error;
        error.key = QStringLiteral("unavailable-error");
        error.kind = Kind::unavailableError;
        error.error = *state.unavailableError();
        error.enabled = !state.unavailableLoading();
        rows.push_back(std::move(error));
    } else if (state.unavailableHasMore()) {
        BookmarkDetailRow more;
        more.key = QStringLiteral("unavailable-more");
        more.kind = Kind::unavailableMore;
        more.text = QStringLiteral("加载更多不可查看的收藏");
        more.enabled = !state.unavailableLoading();
        rows.push_back(std::move(more));
    }
    return rows;
}

} // namespace

std::vector<BookmarkDetailRow> bookmarkDetailRows(const BookmarkGroupDetailState &state)
{
    std::vector<BookmarkDetailRow> rows;
    updateBookmarkDetailRows(rows, state);
    return rows;
}

std::optional<std::size_t> updateBookmarkDetailRows(std::vector<BookmarkDetailRow> &rows,
                                                    const BookmarkGroupDetailState &state,
                                                    std::size_t standing)
{
    std::optional<std::size_t> firstChanged;
    const auto changedAt = [&firstChanged](std::size_t i) {
        if (!firstChanged)
            firstChanged = i;
    };
    const auto &posts = state.posts();
    const std::size_t postCount = std::size_t(posts.size());
    const QString label = organiseLabel();
    // Starting at the smallest of the three keeps i within rows. With 20 posts and a "more" row,
    // growing to 40 posts with standing 20 starts at 20: the old "more" row is overwritten there,
    // the other 19 are appended, and 20 is returned.
    for (std::size_t i = std::min({standing, postCount, rows.size()}); i < postCount; ++i) {
        if (i < rows.size() && showsPost(rows[i], state, label, posts[qsizetype(i)]))
            continue;
        BookmarkDetailRow row = postRow(state, posts[qsizetype(i)]);
        if (i == rows.size()) {
            rows.push_back(std::move(row));
            changedAt(i);
        } else if (!(rows[i] == row)) {
            rows[i] = std::move(row);
            changedAt(i);
        }
    }
    std::vector<BookmarkDetailRow> trailing = trailingRows(state);
    // The size test must come first, since std::equal reads as many rows as trailing holds.
    const bool trailingSame =
        rows.size() == postCount + trailing.size() &&
        std::equal(trailing.begin(), trailing.end(), rows.begin() + std::ptrdiff_t(postCount));
    if (!trailingSame) {
        // Only ever shortens, because the loop has left at least postCount rows. If the posts drop
        // from 40 to 5 with no tail, this cuts the list to 5 and the reported index, 5, is one
        // past the last row.
        rows.resize(postCount);
        std::move(trailing.begin(), trailing.end(), std::back_inserter(rows));
        changedAt(postCount);
    }
    return firstChanged;
}

} // namespace orvat
