#pragma once

#include "app/models/post/feed_post.h"
#include "app/session/session_state.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_container.h"
#include "post_detail_ui.h"
#include "shown_post.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class PostCommentThread;
struct CreatorFollowEvent;

// The entries of the post's "更多" menu, in the order it lists them.
enum class PostAction { share, report, bookmarkGroup, deletePost, aboutAuthor };

// "分享帖子", "举报内容", "收藏分组", "删除", "关于作者".
QString postActionLabel(PostAction action);
// Only "删除" is shown in the danger colour.
bool isDestructivePostAction(PostAction action);

// The post detail page without widgets: the post as it is shown, the
// viewer's actions on it and the comment thread below it. The page or the
// comments sheet owns one for its whole life and redraws on `changed()`.
// Every action remembers the session identity before its first wait and
// applies nothing once the account changed or the state is gone; actions end
// without throwing, their failures turned into toasts.
class PostDetailState : public QObject
{
    Q_OBJECT
public:
    // `commentsSheet`: shown as a post list's comments sheet, which shows the
    // thread only and records no view.
    PostDetailState(ProviderContainer &container, qint64 postId,
                    std::optional<qint64> initialCommentId, bool commentsSheet, PostDetailUi &ui,
                    QObject *parent = nullptr);
    ~PostDetailState() override;

    qint64 postId() const { return m_postId; }
    bool commentsSheet() const { return m_commentsSheet; }
    PostCommentThread &thread() { return *m_thread; }
    const PostCommentThread &thread() const { return *m_thread; }

    // The post as the page shows it; nothing while it loads or failed.
    std::optional<FeedPost> post() const;
    // The first load (or a retry) runs and there is nothing to show yet.
    bool postLoading() const;
    // The failure of the load; null while loading or loaded.
    std::exception_ptr postError() const;
    // The post is gone or held: the page shows the author's moderation outcome.
    bool isNotFound() const;

    // Like and bookmark share this flag: neither starts while the other runs.
    bool likeBookmarkBusy() const { return m_likeBookmarkBusy; }
    // The like and bookmark buttons take taps: not busy here, and no like of
    // this post running anywhere in the app.
    bool likeBookmarkEnabled() const;
    bool bookmarkGroupBusy() const { return m_bookmarkGroupBusy; }
    bool followBusy() const { return m_followBusy; }
    bool deleteBusy() const { return m_deleteBusy; }

    // The signed-in user's id, when it is a number.
    std::optional<qint64> viewerUserId() const;
    bool isOwnPost() const;
    // The follow button shows for a creator's post by someone else.
    bool showsFollowButton() const;
    // The menu's entries that apply to the shown post, in order.
    QList<PostAction> postActions() const;

    // Opens the page: listens to the post, the account's follow changes and
    // the session, and loads the first comments. Call once.
    void start();
    // Pull to refresh: a fresh post and the comments again from the first page.
    QCoro::Task<> refresh();
    // "重试" of a failed load.
    void retryPost();
    QCoro::Task<> toggleLike();
    QCoro::Task<> toggleBookmark();
    QCoro::Task<> openBookmarkGroups(bool newBookmark = false);
    QCoro::Task<> toggleFollow();
    void openAuthor();
    // A user's public profile, or a toast when there is none to show.
    void openUserProfile(qint64 userId, bool deleted,
                         QString deletedMessage = QStringLiteral("该用户账号已注销"));
    QCoro::Task<> showReportSheet();
    QCoro::Task<> confirmAndDeletePost();
    QCoro::Task<> runPostAction(PostAction action);
    // The action bar's comment button: a root comment.
    void focusCommentComposer();

signals:
    void changed();

private:
    static QCoro::Task<> runRefresh(QPointer<PostDetailState> self);
    static QCoro::Task<> runToggleLike(QPointer<PostDetailState> self, FeedPost post);
    static QCoro::Task<> runToggleBookmark(QPointer<PostDetailState> self, FeedPost post);
    static QCoro::Task<> runOpenBookmarkGroups(QPointer<PostDetailState> self, FeedPost post,
                                               bool newBookmark);
    static QCoro::Task<> runToggleFollow(QPointer<PostDetailState> self, FeedPost post);
    static QCoro::Task<> runReport(QPointer<PostDetailState> self, FeedPost post);
    static QCoro::Task<> runDelete(QPointer<PostDetailState> self, FeedPost post);

    SessionIdentity identity() const;
    // Still alive, and the account is still the one noted before the wait.
    static bool stillCurrent(const QPointer<PostDetailState> &self, const SessionIdentity &noted);
    // ... and the page is the route on top.
    static bool onScreen(const QPointer<PostDetailState> &self, const SessionIdentity &noted);
    AsyncValue<FeedPost> loaded() const;
    void loadedChanged(const AsyncValue<FeedPost> &value);
    void followChanged(const CreatorFollowEvent &event);
    void identityChanged(const SessionIdentity &now);
    void recordViewOnce();
    // The overlay becomes the account's copy of `post`, which the discover
    // lists take too.
    void adoptResolved(const FeedPost &post);
    void commentCreated();
    void errorToast(std::exception_ptr error, const QString &fallback);

    ProviderContainer &m_container;
    PostDetailUi &m_ui;
    const qint64 m_postId;
    const std::optional<qint64> m_initialCommentId;
    const bool m_commentsSheet;
    std::unique_ptr<PostCommentThread> m_thread;
    SessionIdentity m_identity;
    bool m_started = false;
    bool m_hadPost = false;

    std::optional<FeedPost> m_overlay;
    AsyncValue<FeedPost> m_loaded;
    // Follow changes heard before the post arrived, by creator.
    QHash<qint64, bool> m_pendingFollows;
    bool m_viewRecorded = false;
    bool m_likeBookmarkBusy = false;
    bool m_bookmarkGroupBusy = false;
    bool m_followBusy = false;
    bool m_deleteBusy = false;

    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
