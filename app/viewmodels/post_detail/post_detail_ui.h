#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

struct BookmarkRelation;

enum class PostDetailToast { plain, success, error };

// What the post detail's state asks of its page or sheet: toasts, dialogs,
// the pages it pushes and where the view scrolls. Every call comes while the
// page is mounted; the state never touches a widget itself.
class PostDetailUi
{
public:
    virtual ~PostDetailUi() = default;

    virtual void toast(const QString &text, PostDetailToast kind) = 0;
    // A destructive question with "取消" and "删除" (in the danger colour):
    // true only for "删除".
    virtual QCoro::Task<bool> confirmDelete(QString title, QString message) = 0;
    // Pushes the report page for the target; true when a report was filed.
    virtual QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) = 0;
    // Pushes a route location (a profile, a community).
    virtual void push(const QString &location) = 0;
    // Back: the sheet closes; the page pops, or goes to "/home" when nothing
    // is below it.
    virtual void leave() = 0;
    // After the post was deleted: as leave(), the page answering true so the
    // list that opened it drops the post.
    virtual void leaveDeleted() { leave(); }
    virtual void sharePost(qint64 postId) = 0;
    // The bookmark-group sheet for a post; resolves when it closed.
    virtual QCoro::Task<> showBookmarkMoveSheet(BookmarkRelation relation, bool newBookmark) = 0;
    // Whether the page is the route on top (a sheet asks of its own page).
    virtual bool isCurrentRoute() const = 0;
    // Runs `work` once the view has laid out its next frame.
    virtual void afterFrame(std::function<void()> work) = 0;

    // The composer below the thread.
    virtual void focusComposer() = 0;
    virtual void clearComposer(bool dropFocus) = 0;
    // Brings the comment header into view.
    virtual void showCommentHeader() = 0;
    // Scrolls the comment's row to a quarter of the viewport; the view tries
    // again after its next layouts when the row is not laid out yet.
    virtual void scrollToComment(qint64 commentId) = 0;
};

} // namespace orvat
