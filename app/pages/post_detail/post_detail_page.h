#pragma once

#include "app/viewmodels/post_detail/post_detail_ui.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace orvat {

class Clock;
class ContentDispositionView;
class OrvatIconButton;
class OrvatSecondaryAppBar;
class PostCommentComposer;
class PostDetailList;
class PostDetailState;
class ProviderContainer;
struct PostDetailRowActions;

// One post: its body, images and action bar, then its threaded comments, in
// one virtualised list, with the composer below. As a post list's comments
// sheet it shows only the thread, titled "评论" with a close button. The page
// owns the post detail's state for its whole life and is the state's UI:
// toasts, the delete questions, the report page, the share and bookmark-group
// sheets, and the router.
class PostDetailPage : public QWidget, private PostDetailUi
{
    Q_OBJECT
public:
    enum class Mode { page, commentsSheet };

    PostDetailPage(ProviderContainer &container, qint64 postId,
                   std::optional<qint64> initialCommentId, Mode mode = Mode::page,
                   QWidget *parent = nullptr);
    ~PostDetailPage() override;

    PostDetailState &state() const { return *m_state; }
    bool commentsSheet() const { return m_mode == Mode::commentsSheet; }

    OrvatSecondaryAppBar *appBar() const { return m_bar; }
    // "更多"; null in the comments sheet.
    QAbstractButton *moreButton() const;
    PostDetailList *list() const { return m_list; }
    PostCommentComposer *composer() const { return m_composer; }
    // What the body shows now: the spinner, the moderation outcome (a post
    // that is gone), the error with its retry, or the list.
    QWidget *currentBody() const;
    QWidget *dispositionBody() const;
    // The author's moderation outcome; null until the post turned out gone.
    ContentDispositionView *dispositionView() const { return m_dispositionView; }
    QWidget *errorBody() const { return m_error; }
    QAbstractButton *retryButton() const { return m_retry; }

    // The clock of the list's animations (the deep-link scroll).
    void setClock(Clock *clock);
    // Opens the "更多" menu.
    void showPostActions();

    // As a sheet the page asks for all the height it may have (the sheet
    // holds it to 90 % of the window).
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The comments sheet asks its opener to close it.
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void toast(const QString &text, PostDetailToast kind) override;
    QCoro::Task<bool> confirmDelete(QString title, QString message) override;
    QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) override;
    void push(const QString &location) override;
    void leave() override;
    void leaveDeleted() override;
    void sharePost(qint64 postId) override;
    QCoro::Task<> showBookmarkMoveSheet(BookmarkRelation relation, bool newBookmark) override;
    bool isCurrentRoute() const override;
    void afterFrame(std::function<void()> work) override;
    void focusComposer() override;
    void clearComposer(bool dropFocus) override;
    void showCommentHeader() override;
    void scrollToComment(qint64 commentId) override;

    std::shared_ptr<PostDetailRowActions> makeRowActions();
    void sync();
    void applyComposerLines();

    ProviderContainer &m_container;
    const qint64 m_postId;
    const Mode m_mode;
    std::shared_ptr<Clock> m_appClock;
    OrvatSecondaryAppBar *m_bar;
    OrvatIconButton *m_more = nullptr;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QScrollArea *m_disposition;
    ContentDispositionView *m_dispositionView = nullptr;
    QWidget *m_error;
    QAbstractButton *m_retry;
    PostDetailList *m_list;
    PostCommentComposer *m_composer;
    std::unique_ptr<PostDetailState> m_state;
    bool m_started = false;
    bool m_menuOpen = false;
};

} // namespace orvat
