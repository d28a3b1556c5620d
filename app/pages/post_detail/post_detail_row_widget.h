#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "post_detail_rows.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace orvat {

class CommentTextButton;
class CommentTextLayoutCache;
class OrvatImageSpinner;
class PostCommentRow;
class PostDetailActionBar;
class PostDetailBody;
class PostMediaGrid;

// What the rows do when used; the page fills it in.
struct PostDetailRowActions
{
    std::function<void()> openAuthor;
    std::function<void()> toggleFollow;
    std::function<void()> openCommunity;
    std::function<void()> toggleLike;
    std::function<void()> focusComposer;
    std::function<void()> toggleBookmark;
    std::function<void()> retryComments;
    std::function<void()> retryMore;
    std::function<void(const CommentItem &)> openCommentAuthor;
    std::function<void(qint64)> toggleCommentLike;
    std::function<void(qint64)> commentMore;
    std::function<void(qint64)> startReply;
    std::function<void(qint64)> toggleCommentText;
    std::function<void(qint64 rootId, ThreadActionKind)> threadAction;
    std::function<QDateTime()> now;
};

// One pooled row of the post detail's list. The list keeps only the rows in
// view and rebinds them as it scrolls; the row builds each kind of content
// the first time it needs it and shows the one of its current row. Comments
// are painted by PostCommentRow from the shared text layout cache.
class PostDetailRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int spacerHeight = 96;

    PostDetailRowWidget(std::shared_ptr<const PostDetailRowActions> actions,
                        std::shared_ptr<CommentTextLayoutCache> cache, QWidget *parent = nullptr);
    ~PostDetailRowWidget() override;

    void bind(const PostDetailRow &row);
    const PostDetailRow &row() const { return m_row; }

    PostDetailBody *body() const { return m_body; }
    PostMediaGrid *mediaGrid() const { return m_grid; }
    PostDetailActionBar *actionBar() const { return m_actions; }
    PostCommentRow *comment() const { return m_comment; }
    // The buttons of a thread-actions row, a failed first page or the footer.
    QList<CommentTextButton *> buttons() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *content() const;
    void showOnly(QWidget *content);
    void bindButtons();
    void placeButtons();
    int contentHeight(int width) const override;
    Measure measure() const override;
    bool remeasuresItself() const override;
    QString commentName(const FeedAuthor &author) const;

    std::shared_ptr<const PostDetailRowActions> m_handlers;
    std::shared_ptr<CommentTextLayoutCache> m_cache;
    PostDetailRow m_row;
    PostDetailBody *m_body = nullptr;
    PostMediaGrid *m_grid = nullptr;
    PostDetailActionBar *m_actions = nullptr;
    PostCommentRow *m_comment = nullptr;
    QList<CommentTextButton *> m_buttons;
    std::vector<std::function<void()>> m_runs; // what each shown button does
    OrvatImageSpinner *m_spinner = nullptr;
};

} // namespace orvat
