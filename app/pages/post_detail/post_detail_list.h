#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "post_detail_row_widget.h"
#include "post_detail_rows.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvat {

template <typename Item> class OrvatPagedList;
class CommentTextLayoutCache;
template <typename Row> class RowListSource;

// The post detail's one virtualised list: the post's rows, the comment
// header, every root and shown reply, thread actions and the footer, as
// pooled rows of the kit's paged list. The thread pages: after each layout
// and scroll the list reports how far the end is (`distanceToEnd`). A pull
// at the top or F5 runs `onRefresh`.
class PostDetailList : public QWidget
{
    Q_OBJECT
public:
    // The deep-linked comment lands this far down the viewport.
    static constexpr qreal commentAlignment = 0.25;
    static constexpr std::chrono::milliseconds commentScrollDuration{320};
    // Row updates a deep-linked comment may take to arrive among the rows.
    static constexpr int commentScrollAttempts = 3;

    PostDetailList(std::shared_ptr<const PostDetailRowActions> actions, QWidget *parent = nullptr);
    ~PostDetailList() override;

    std::function<void()> onRefresh;
    std::function<void(double distanceToEnd)> distanceToEnd;

    void setRows(std::vector<PostDetailRow> rows);
    const std::vector<PostDetailRow> &rows() const { return m_rows; }
    void setClock(Clock *clock);

    // Scrolls the comment's row a quarter down the viewport, animated. Until
    // the user scrolls, the thread does not page on (a page of newer roots
    // would land above the comment and push it out of view), and rows that
    // change above it (a picture's height arriving) leave it in its place.
    void scrollToComment(qint64 commentId);
    bool holdsLinkedComment() const { return m_holdLinked; }
    // Brings the comment header to the top of the view.
    void showCommentHeader();
    // Keeps the offset (clamped into the new range) across a resize.
    void keepOffset();

    OrvatPagedList<PostDetailRow> *list() const { return m_list; }
    std::shared_ptr<CommentTextLayoutCache> layoutCache() const { return m_cache; }
    // The pooled rows in view, top to bottom.
    QList<PostDetailRowWidget *> rowWidgets() const;
    // The list row of a key, or -1; its rectangle in the viewport.
    int rowOfKey(const QString &key) const;
    QRect rowRect(int row) const;
    bool scrolling() const { return m_scroll.isRunning(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publish();
    void tryPendingScroll();
    void keepLinkedCommentInPlace();
    // The scroll value that shows `row` a quarter down the viewport; nothing
    // while the row is not laid out or the list not shown.
    std::optional<int> alignedValue(int row) const;
    void scheduleLayoutReport();
    void reportDistanceToEnd();

    std::shared_ptr<const PostDetailRowActions> m_actions;
    std::shared_ptr<CommentTextLayoutCache> m_cache;
    RowListSource<PostDetailRow> *m_source;
    OrvatPagedList<PostDetailRow> *m_list;
    AnimationClock m_clock;
    ClockAnimation m_scroll;
    std::vector<PostDetailRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
    struct PendingScroll
    {
        qint64 commentId;
        int attemptsLeft;
    };
    std::optional<PendingScroll> m_pendingScroll;
    std::optional<qint64> m_linkedComment; // scrolled to, kept in place while held
    bool m_reportScheduled = false;
    bool m_holdLinked = false;
};

} // namespace orvat
