#pragma once

#include "app/pages/post_detail/post_detail_page.h"
#include "app/pages/post_detail/post_detail_row_widget.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <vector>

namespace orvat::test {

// A post as the service sends it: by author `authorId`, with `comments` comments.
nlohmann::json detailPost(qint64 id, qint64 authorId, qint64 comments = 3);
// A comment; `minutesAgo` before the screen's clock.
nlohmann::json detailComment(qint64 id, qint64 authorId, const char *text, int minutesAgo,
                             std::optional<qint64> parentId = std::nullopt);
nlohmann::json commentPage(const nlohmann::json &items, bool hasMore = false,
                           qint64 commentCount = -1);

// The post detail of post 7 (by user 11, not the viewer 42) over a loopback
// service: its post, first comment page and view events answered as the
// test sets them before opening.
class PostDetailScreen : public RoutedPageScreen
{
public:
    // Opens `location` ("/posts/7", "/posts/7?comment_id=9"); `prepare` runs
    // before, with the post and comments already answered.
    explicit PostDetailScreen(const QString &location = QStringLiteral("/posts/7"),
                              std::function<void(PostDetailScreen &)> prepare = {},
                              QSize size = QSize(390, 760));

    PostDetailPage *detail() const { return page<PostDetailPage>(); }
    // The kinds of the list's rows, all of them, in order.
    std::vector<PostDetailRow::Kind> kinds() const;
    // The pooled rows in view, top to bottom.
    QList<PostDetailRowWidget *> shownRows() const;
    // Waits until the first comments are shown.
    bool waitForComments();
};

} // namespace orvat::test
