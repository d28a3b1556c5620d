#pragma once

#include "app/models/post/comment_item.h"
#include "app/session/session_state.h"
#include "app/viewmodels/post_detail/post_detail_ui.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class FeedRepository;

// The comment thread of one post without widgets: the first page and cursor
// paging of roots, each root's reply pages, the comment a deep link opens,
// comment likes, deleting or reporting a comment, the reply target and the
// composer's send. Every answer is applied only while the thread lives, the
// session identity is the one noted when the work began and, for loads, no
// reset load started since.
//
// The async actions return their work for tests to await; the page spawns
// them.
class PostCommentThread : public QObject
{
    Q_OBJECT
public:
    // Roots load on the view's request once it is this near the end.
    static constexpr double kAutoPagingDistance = 600.0;
    static constexpr qsizetype kMaxCommentLength = 1000;

    PostCommentThread(ProviderContainer &container, qint64 postId,
                      std::optional<qint64> initialCommentId, PostDetailUi &ui,
                      QObject *parent = nullptr);
    ~PostCommentThread() override;

    qint64 postId() const { return m_postId; }
    // Roots newest first, each with its loaded replies oldest first.
    const QList<CommentItem> &comments() const { return m_comments; }
    // The root or reply with this id, if loaded.
    const CommentItem *findComment(qint64 commentId) const;

    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    // While set, roots page no further until retryMoreComments().
    const std::optional<QString> &moreError() const { return m_moreError; }
    const std::optional<QString> &commentsError() const { return m_commentsError; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    // The post's comment count once a first page or a send told it.
    std::optional<qint64> commentCount() const { return m_commentCount; }
    // Moves with every change of the post made here (and account switches):
    // a first page or a refreshed post asked for before it moved is stale.
    quint64 countVersion() const { return m_countVersion; }
    quint64 generation() const { return m_generation; }

    bool isExpanded(qint64 rootId) const { return m_expandedRoots.contains(rootId); }
    bool isLoadingReplies(qint64 rootId) const { return m_loadingReplies.contains(rootId); }
    bool hasReplyError(qint64 rootId) const { return m_replyErrors.contains(rootId); }
    bool isTextExpanded(qint64 commentId) const { return m_expandedTexts.contains(commentId); }
    bool isLikePending(qint64 commentId) const { return m_pendingLikes.contains(commentId); }
    // The deep-linked comment, tinted for the page's life.
    std::optional<qint64> highlightedId() const { return m_highlightedId; }
    const std::optional<CommentItem> &replyTarget() const { return m_replyTarget; }
    bool submitting() const { return m_submitting; }
    // The signed-in user's id; none while unknown.
    std::optional<qint64> viewerUserId() const;
    bool isOwnComment(const CommentItem &comment) const;

    // The first page of roots; a reset empties the thread first. The deep
    // link is opened after the first page that loads.
    QCoro::Task<> loadComments(bool reset);
    // The view's report after each layout and scroll: loads the next page of
    // roots when the end is nearer than kAutoPagingDistance.
    void checkAutoPaging(double distanceToEnd);
    QCoro::Task<> loadMoreComments();
    // The footer's "评论加载失败，点击重试".
    QCoro::Task<> retryMoreComments();

    QCoro::Task<> toggleReplies(qint64 rootId);
    QCoro::Task<> loadMoreReplies(qint64 rootId);
    void toggleCommentText(qint64 commentId);
    QCoro::Task<> toggleCommentLike(qint64 commentId);
    // Deletes an own comment after asking, or reports another's.
    QCoro::Task<> reportComment(qint64 commentId);

    void startReply(qint64 commentId);
    void cancelReply();
    // Sends the composer's text (trimmed) as a root or as a reply to the
    // target. A send whose answer never came is repeated under the same key
    // while the text and the target stay the same.
    QCoro::Task<> submitComment(QString text);

    // A change of the post made on the page (like, bookmark, follow).
    void raiseCountVersion();
    // Another account: the thread empties and every counter moves; the
    // caller loads again after the frame.
    void resetForAccountSwitch();

    // Called after a comment was created here, for the post's own counts.
    std::function<void()> onCommentCreated;

signals:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<PostCommentThread> self, bool reset);
    static QCoro::Task<> runLoadMore(QPointer<PostCommentThread> self);
    static QCoro::Task<> runContext(QPointer<PostCommentThread> self);
    static QCoro::Task<> runLoadReplies(QPointer<PostCommentThread> self, qint64 rootId);
    static QCoro::Task<> runLike(QPointer<PostCommentThread> self, qint64 commentId);
    static QCoro::Task<> runReport(QPointer<PostCommentThread> self, qint64 commentId);
    static QCoro::Task<> runSubmit(QPointer<PostCommentThread> self, QString text);

    bool canLoadMore() const;
    std::shared_ptr<FeedRepository> repository() const;
    SessionIdentity identity() const;
    bool stillFor(const SessionIdentity &noted) const;
    // Forgets everything a reset load or an account switch drops.
    void clearLoaded();
    void replaceLikeState(const CommentItem &updated);
    void insertCreated(const CommentItem &created);
    QString keyFor(const QString &text, std::optional<qint64> targetId);

    ProviderContainer &m_container;
    PostDetailUi &m_ui;
    const qint64 m_postId;
    const std::optional<qint64> m_initialCommentId;

    QList<CommentItem> m_comments;
    // The roots are in their order (a sent root goes first whatever its time).
    bool m_rootsInOrder = true;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::optional<QString> m_moreError;
    std::optional<QString> m_commentsError;
    quint64 m_generation = 0;
    quint64 m_countVersion = 0;
    std::optional<qint64> m_commentCount;
    QSet<qint64> m_loadingReplies;
    QSet<qint64> m_expandedRoots;
    QSet<qint64> m_replyErrors;
    QSet<qint64> m_expandedTexts;
    QSet<qint64> m_pendingLikes;
    bool m_contextStarted = false;
    std::optional<qint64> m_highlightedId;
    std::optional<CommentItem> m_replyTarget;
    bool m_submitting = false;

    // The key of the last send that did not succeed, kept for a repeat of
    // the same text to the same target.
    struct KeptKey
    {
        QString key;
        QString text;
        std::optional<qint64> targetId;
    };
    std::optional<KeptKey> m_keptKey;
};

} // namespace orvat
