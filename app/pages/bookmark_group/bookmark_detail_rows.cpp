#include "bookmark_detail_rows.h"

#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"

namespace orvat {

std::vector<BookmarkDetailRow> bookmarkDetailRows(const BookmarkGroupDetailState &state)
{
    using Kind = BookmarkDetailRow::Kind;
    std::vector<BookmarkDetailRow> rows;
    rows.reserve(std::size_t(state.posts().size() + state.unavailable().size() + 4));
    for (const std::shared_ptr<const FeedPost> &post : state.posts()) {
        BookmarkDetailRow row;
        row.postId = QString::number(post->id);
        row.key = QStringLiteral("post:") + row.postId;
        row.post = post;
        row.organising = state.organising() == row.postId;
        if (state.acting() == row.postId) {
            const QString title = post->title.trimmed();
            row.organiseText = QStringLiteral("当前操作：") +
                               (title.isEmpty() ? QStringLiteral("这条收藏") : title);
        } else {
            row.organiseText = QStringLiteral("整理收藏");
        }
        rows.push_back(std::move(row));
    }
    if (state.hasMore() || state.loadMoreError()) {
        BookmarkDetailRow more;
        more.key = QStringLiteral("more");
        more.kind = Kind::more;
        more.text = state.loadingMore() ? QStringLiteral("加载中…") : QStringLiteral("加载更多");
        more.error = state.loadMoreError().value_or(QString());
        more.enabled = !state.loadingMore() && !state.loading();
        rows.push_back(std::move(more));
    }
    const bool unavailableShown = !state.unavailable().isEmpty();
    if (unavailableShown) {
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

} // namespace orvat
