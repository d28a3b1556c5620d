/*
 * Loads, merges and edits one post's comments in coroutines that may finish after the thread is
 * gone. The asynchronous actions hand a QPointer to a static run function, which notes what its
 * work depends on, waits for the repository or a dialog and checks the pointer before using
 * members again. Page loads also compare m_generation, while the deep link, likes, deletions and
 * sends compare the session identity. A loaded first page leads on to the deep link.
 * m_rootsInOrder tells later merges whether they can insert into the list or must sort it whole.
 */
#include "post_comment_thread.h"

#include "app/api/client/request_ids.h"
#include "app/api/post/content_owner_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/viewmodels/post_detail/post_comment_order.h"
#include "framework/async/spawn.h"

#include <algorithm>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("post.comments");
const QString kCursorStuck = QStringLiteral("评论分页游标没有向前推进");

// The service's words when it gave any, else ours.
QString messageOf(std::exception_ptr error, const QString &fallback)
{
    // Rethrowing gets at the type behind the pointer. The error must not be null, which holds
    // because callers come here only after their await threw.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message().isEmpty() ? fallback : api.message();
    } catch (...) {
        return fallback;
    }
}

QString trimmedCursor(const std::optional<QString> &cursor)
{
    return cursor ? cursor->trimmed() : QString();
}

// A page moves on when it names a cursor other than the one it was asked
// with; the service repeating one would page forever.
bool advanced(const std::optional<QString> &next, const QString &used, bool takenAny)
{
    // A page of known items counts as stuck even under a new cursor: asked with "c1" and answered
    // "c2" with nothing new, this is false. The used cursor must come in trimmed, or the
    // comparison misses a repeat.
    const QString cursor = trimmedCursor(next);
    return !cursor.isEmpty() && cursor != used && takenAny;
}

QSet<qint64> idsOf(const QList<CommentItem> &comments)
{
    QSet<qint64> ids;
    ids.reserve(comments.size());
    for (const CommentItem &comment : comments)
        ids.insert(comment.id);
    return ids;
}

// The items of a page not yet known, each once.
QList<CommentItem> takeNew(const QList<CommentItem> &items, QSet<qint64> known)
{
    // The known set is taken by value and grows here, so a repeat inside the page is caught too:
    // with 1 and 2 known, a page of 2, 3, 3 yields a single 3.
    QList<CommentItem> taken;
    for (const CommentItem &item : items) {
        if (known.contains(item.id))
            continue;
        known.insert(item.id);
        taken.append(item);
    }
    return taken;
}

qsizetype indexOfRoot(const QList<CommentItem> &roots, qint64 rootId)
{
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (roots.at(i).id == rootId)
            return i;
    }
    return -1;
}

QCoro::Task<CursorPage<CommentItem>> fetchPage(std::shared_ptr<FeedRepository> repo, qint64 postId,
                                               std::optional<QString> cursor,
                                               std::optional<qint64> parentId)
{
    // The repository pointer is a by-value parameter, so the coroutine frame keeps the repository
    // alive until the answer comes, even if the thread is destroyed meanwhile.
    co_return co_await repo->fetchComments(postId, std::move(cursor), parentId);
}
} // namespace

// Nothing is requested here; the first loadComments() does that. The container and the ui are held
// by reference and must outlive the thread.
PostCommentThread::PostCommentThread(ProviderContainer &container, qint64 postId,
                                     std::optional<qint64> initialCommentId, PostDetailUi &ui,
                                     QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
    , m_postId(postId)
    , m_initialCommentId(initialCommentId)
{}

PostCommentThread::~PostCommentThread() = default;

std::shared_ptr<FeedRepository> PostCommentThread::repository() const
{
    return m_container.read(feedRepositoryProvider);
}

SessionIdentity PostCommentThread::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

bool PostCommentThread::stillFor(const SessionIdentity &noted) const
{
    return identity() == noted;
}

std::optional<qint64> PostCommentThread::viewerUserId() const
{
    const std::optional<OVUser> &user = m_container.read(ovCurrentUserProvider);
    if (!user)
        return std::nullopt;
    bool ok = false;
    // An id that is not a whole number counts as unknown, not as 0: " 42 " gives 42, "abc" or an
    // empty id gives none.
    const qint64 id = user->id().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

bool PostCommentThread::isOwnComment(const CommentItem &comment) const
{
    // While the viewer is unknown no comment is their own, so runReport() offers a report and not
    // a deletion.
    const std::optional<qint64> viewer = viewerUserId();
    return viewer && *viewer == comment.author.id;
}

const CommentItem *PostCommentThread::findComment(qint64 commentId) const
{
    // The pointer leads into m_comments and is good only until the list changes. Callers copy the
    // item, or finish with it, before they wait for anything.
    for (const CommentItem &root : m_comments) {
        if (root.id == commentId)
            return &root;
        for (const CommentItem &reply : root.replies) {
            if (reply.id == commentId)
                return &reply;
        }
    }
    return nullptr;
}

void PostCommentThread::clearLoaded()
{
    // This leaves m_generation alone, so callers must move it themselves or a page already in
    // flight would land in the emptied list. The comment count, pending likes, reply target and
    // highlight stay as well.
    m_comments.clear();
    m_rootsInOrder = true;
    m_nextCursor.reset();
    m_hasMore = false;
    m_moreError.reset();
    m_commentsError.reset();
    // A further page in flight belongs to the list just dropped.
    m_loadingMore = false;
    m_loadingReplies.clear();
    m_expandedRoots.clear();
    m_replyErrors.clear();
    m_expandedTexts.clear();
}

QCoro::Task<> PostCommentThread::loadComments(bool reset)
{
    return runLoad(this, reset);
}

QCoro::Task<> PostCommentThread::runLoad(QPointer<PostCommentThread> self, bool reset)
{
    if (!self)
        co_return;
    // The newest load wins: a load that started as generation 4 finds 5 on its return once another
    // has begun, and leaves the list to that one.
    const quint64 generation = ++self->m_generation;
    const quint64 countVersion = self->m_countVersion;
    // Whatever is in flight from before is dropped on arrival.
    self->m_loadingMore = false;
    // Without a reset the old list stays in place until the new page replaces it, and a failure
    // leaves it there beside the error.
    if (reset) {
        self->clearLoaded();
        self->m_loading = true;
        emit self->changed();
    }
    const qint64 postId = self->m_postId;
    std::optional<CursorPage<CommentItem>> page;
    std::exception_ptr failure;
    try {
        page = co_await fetchPage(self->repository(), postId, std::nullopt, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing is cleaned up on this way out, since m_loading now belongs to the newer load.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loading = false;
    if (!page) {
        self->m_commentsError = messageOf(failure, QStringLiteral("评论暂时加载失败"));
        emit self->changed();
        co_return;
    }
    self->m_comments = sortRootComments(page->items);
    self->m_rootsInOrder = true;
    // A comment sent during the wait raised the version and the count here, so the page's count
    // may lack it and is passed over. The items are taken either way.
    if (self->m_countVersion == countVersion && page->commentCount)
        self->m_commentCount = page->commentCount;
    self->m_nextCursor = page->nextCursor;
    self->m_hasMore = page->hasMore;
    self->m_commentsError.reset();
    emit self->changed();
    // The deep link waits for the list because its root is merged into it. After a failed load
    // this is not reached, so the next load that succeeds opens the link.
    co_await runContext(self);
}

void PostCommentThread::checkAutoPaging(double distanceToEnd)
{
    // The limit itself does not load: 599 asks for a page, 600 does not. Calling this often is
    // cheap, as canLoadMore() refuses while a page is under way.
    if (std::max(0.0, distanceToEnd) < kAutoPagingDistance && canLoadMore())
        spawn(loadMoreComments(), kTag);
}

bool PostCommentThread::canLoadMore() const
{
    // A standing m_moreError blocks paging, or each scroll near the end would repeat the request
    // that just failed.
    return !m_loading && !m_loadingMore && !m_moreError && m_hasMore && m_nextCursor;
}

QCoro::Task<> PostCommentThread::loadMoreComments()
{
    return runLoadMore(this);
}

QCoro::Task<> PostCommentThread::runLoadMore(QPointer<PostCommentThread> self)
{
    if (!self || !self->canLoadMore())
        co_return;
    const quint64 generation = self->m_generation;
    const std::optional<QString> cursor = self->m_nextCursor;
    // The flag is set before changed() goes out: a listener that lays out again and reports its
    // distance must find paging busy, or the same page would be asked for twice.
    self->m_loadingMore = true;
    self->m_moreError.reset();
    emit self->changed();

    const qint64 postId = self->m_postId;
    std::optional<CursorPage<CommentItem>> page;
    std::exception_ptr failure;
    try {
        page = co_await fetchPage(self->repository(), postId, cursor, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // The load that moved the generation has already cleared m_loadingMore, so a late page leaves
    // it alone.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loadingMore = false;
    if (!page) {
        self->m_moreError = messageOf(failure, QStringLiteral("评论加载失败"));
        emit self->changed();
        co_return;
    }
    const QList<CommentItem> taken = takeNew(page->items, idsOf(self->m_comments));
    // A stuck page is dropped whole, new items included, and m_nextCursor stays, so a retry asks
    // for the same page again. A last page needs no cursor and passes.
    if (page->hasMore && !advanced(page->nextCursor, trimmedCursor(cursor), !taken.isEmpty())) {
        self->m_moreError = kCursorStuck;
        emit self->changed();
        co_return;
    }
    // Inserting relies on the list being sorted. After a sent root was put first that no longer
    // holds, so old and new roots are sorted together once.
    self->m_comments = self->m_rootsInOrder ? insertRootComments(self->m_comments, taken)
                                            : sortRootComments(self->m_comments + taken);
    self->m_rootsInOrder = true;
    self->m_nextCursor = page->nextCursor;
    self->m_hasMore = page->hasMore;
    emit self->changed();
}

QCoro::Task<> PostCommentThread::retryMoreComments()
{
    // A null self makes runLoadMore() end at once, which gives the caller a finished task to
    // await.
    if (m_loadingMore || !m_hasMore)
        return runLoadMore(nullptr);
    // The error must go first, because canLoadMore() refuses while it is set.
    m_moreError.reset();
    return runLoadMore(this);
}

QCoro::Task<> PostCommentThread::runContext(QPointer<PostCommentThread> self)
{
    if (!self || !self->m_initialCommentId || self->m_contextStarted)
        co_return;
    // Set before the wait and never cleared here, so the link is opened at most once in the
    // thread's life, however many loads follow.
    self->m_contextStarted = true;
    const SessionIdentity noted = self->identity();
    const qint64 postId = self->m_postId;
    const qint64 commentId = *self->m_initialCommentId;
    const std::shared_ptr<FeedRepository> repo = self->repository();
    std::optional<CommentContext> context;
    try {
        context = co_await repo->fetchCommentContext(postId, commentId);
    } catch (...) {
        // No context is the failure: the toast below says so.
    }
    if (!self || !self->stillFor(noted))
        co_return;
    // An answer without both the root and the target cannot be placed, so it is treated like a
    // failed request.
    if (!context || !context->available || !context->rootComment || !context->targetComment) {
        self->m_ui.toast(QStringLiteral("该评论已删除或不可用"), PostDetailToast::error);
        co_return;
    }
    const CommentItem &root = *context->rootComment;
    const CommentItem &target = *context->targetComment;
    const bool targetIsReply = target.parentId.has_value();
    QList<CommentItem> replies = root.replies;
    // The root may carry only part of its replies. A target missing from them is added by hand, or
    // there would be no row to scroll to.
    if (targetIsReply && !idsOf(replies).contains(target.id))
        replies.append(target);
    replies = sortReplies(replies);
    // A root under moderation counts its replies as the service does.
    const qint64 replyCount = root.presentationState
                                  ? root.replyCount
                                  : std::max<qint64>(root.replyCount, replies.size());
    // Outside moderation the count is never below the replies held: a root that says 2 but ends up
    // with three replies here carries 3.
    const CommentItem merged = root.copyWith({.replies = replies, .replyCount = replyCount});

    const qsizetype at = indexOfRoot(self->m_comments, merged.id);
    // In an ordered list the old entry is taken out before the merged one is inserted, so the root
    // does not appear twice. An unordered list is changed in place and then sorted whole.
    if (self->m_rootsInOrder) {
        QList<CommentItem> placed{merged};
        if (at >= 0)
            placed[0] = mergeRootComment(self->m_comments.takeAt(at), merged);
        self->m_comments = insertRootComments(self->m_comments, placed);
    } else {
        if (at >= 0)
            self->m_comments[at] = mergeRootComment(self->m_comments.at(at), merged);
        else
            self->m_comments.append(merged);
        self->m_comments = sortRootComments(self->m_comments);
        self->m_rootsInOrder = true;
    }
    self->m_highlightedId = target.id;
    // A reply is hidden while its root is collapsed, so the root is opened before the view is
    // asked to scroll.
    if (targetIsReply)
        self->m_expandedRoots.insert(merged.id);
    emit self->changed();

    // target refers into context, which ends with this coroutine. The callback runs later and so
    // gets a copy of the id and a guarded pointer.
    const qint64 targetId = target.id;
    QPointer<PostCommentThread> guard = self;
    self->m_ui.afterFrame([guard, targetId] {
        if (guard)
            guard->m_ui.scrollToComment(targetId);
    });
}

QCoro::Task<> PostCommentThread::toggleReplies(qint64 rootId)
{
    // remove() tells whether the root was open, so one call both tests and collapses. Collapsing
    // keeps the loaded replies.
    if (m_expandedRoots.remove(rootId)) {
        emit changed();
        return runLoadReplies(nullptr, rootId);
    }
    m_expandedRoots.insert(rootId);
    emit changed();
    const qsizetype at = indexOfRoot(m_comments, rootId);
    // Opening a root also fetches its next replies when there are more. A root that is not loaded
    // is just marked as open.
    if (at >= 0 && m_comments.at(at).repliesHasMore)
        return runLoadReplies(this, rootId);
    return runLoadReplies(nullptr, rootId);
}

QCoro::Task<> PostCommentThread::loadMoreReplies(qint64 rootId)
{
    return runLoadReplies(this, rootId);
}

QCoro::Task<> PostCommentThread::runLoadReplies(QPointer<PostCommentThread> self, qint64 rootId)
{
    if (!self)
        co_return;
    // Loading is tracked per root: several roots can fetch replies at once, but each has one
    // request under way at a time.
    const qsizetype at = indexOfRoot(self->m_comments, rootId);
    if (at < 0 || self->m_loadingReplies.contains(rootId))
        co_return;
    const CommentItem &root = self->m_comments.at(at);
    if (!root.repliesHasMore || !root.repliesNextCursor)
        co_return;
    // Copied because root refers into m_comments, which may change as soon as listeners run or the
    // request waits.
    const std::optional<QString> cursor = root.repliesNextCursor;
    const quint64 generation = self->m_generation;
    self->m_loadingReplies.insert(rootId);
    emit self->changed();

    const qint64 postId = self->m_postId;
    std::optional<CursorPage<CommentItem>> page;
    try {
        page = co_await fetchPage(self->repository(), postId, cursor, rootId);
    } catch (...) {
        // No page is the failure: the reply row's error below says so.
    }
    // A reset since then emptied the loading set along with the list.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loadingReplies.remove(rootId);
    // The index is looked up again, since roots may have been merged or sorted during the wait and
    // the old position may hold another root.
    const qsizetype now = indexOfRoot(self->m_comments, rootId);
    if (now < 0) {
        emit self->changed();
        co_return;
    }
    if (!page) {
        self->m_replyErrors.insert(rootId);
        emit self->changed();
        co_return;
    }
    const CommentItem current = self->m_comments.at(now);
    const QList<CommentItem> taken = takeNew(page->items, idsOf(current.replies));
    // As with roots, a page that does not move on is dropped and the old cursor kept, so the next
    // try repeats it.
    if (page->hasMore && !advanced(page->nextCursor, trimmedCursor(cursor), !taken.isEmpty())) {
        self->m_replyErrors.insert(rootId);
        emit self->changed();
        co_return;
    }
    self->m_replyErrors.remove(rootId);
    // A blank cursor is stored as none, which the check at the top of this function takes as the
    // end of paging.
    const QString next = trimmedCursor(page->nextCursor);
    self->m_comments[now] = current.copyWith({
        .replies = sortReplies(current.replies + taken),
        .repliesHasMore = page->hasMore,
        .repliesNextCursor = next.isEmpty() ? std::nullopt : page->nextCursor,
    });
    emit self->changed();
}

void PostCommentThread::toggleCommentText(qint64 commentId)
{
    if (!m_expandedTexts.remove(commentId))
        m_expandedTexts.insert(commentId);
    emit changed();
}

QCoro::Task<> PostCommentThread::toggleCommentLike(qint64 commentId)
{
    return runLike(this, commentId);
}

QCoro::Task<> PostCommentThread::runLike(QPointer<PostCommentThread> self, qint64 commentId)
{
    if (!self)
        co_return;
    const CommentItem *found = self->findComment(commentId);
    if (!found || found->isDeleted || self->m_pendingLikes.contains(commentId))
        co_return;
    // A copy, because the pointer from findComment() may not survive the wait. The pending set
    // takes the id first, so a second tap is ignored until the first is answered.
    const CommentItem comment = *found;
    self->m_pendingLikes.insert(commentId);
    const SessionIdentity noted = self->identity();
    emit self->changed();

    const std::shared_ptr<FeedRepository> repo = self->repository();
    std::optional<CommentItem> updated;
    std::exception_ptr failure;
    try {
        updated = co_await repo->setCommentLiked(comment, !comment.isLiked);
    } catch (...) {
        failure = std::current_exception();
    }
    // An account switch emptied the pending set itself.
    if (!self || !self->stillFor(noted))
        co_return;
    // No generation is compared: the answer is matched by id, so after a reload it still finds its
    // comment, or changes nothing if that is gone.
    self->m_pendingLikes.remove(commentId);
    if (updated)
        self->replaceLikeState(*updated);
    else
        self->m_ui.toast(messageOf(failure, QStringLiteral("评论点赞失败，请稍后重试")),
                         PostDetailToast::error);
    emit self->changed();
}

void PostCommentThread::replaceLikeState(const CommentItem &updated)
{
    // Just the two like fields are taken over. Replies loaded or counts changed since the request
    // began would be lost if the whole answer replaced the item.
    const CommentItemChanges likeOnly{.isLiked = updated.isLiked, .likeCount = updated.likeCount};
    for (CommentItem &root : m_comments) {
        if (root.id == updated.id) {
            root = root.copyWith(likeOnly);
            return;
        }
        for (qsizetype i = 0; i < root.replies.size(); ++i) {
            if (root.replies.at(i).id == updated.id) {
                QList<CommentItem> replies = root.replies;
                replies[i] = replies.at(i).copyWith(likeOnly);
                root = root.copyWith({.replies = replies});
                return;
            }
        }
    }
}

QCoro::Task<> PostCommentThread::reportComment(qint64 commentId)
{
    return runReport(this, commentId);
}

QCoro::Task<> PostCommentThread::runReport(QPointer<PostCommentThread> self, qint64 commentId)
{
    if (!self)
        co_return;
    const CommentItem *found = self->findComment(commentId);
    if (!found)
        co_return;
    const SessionIdentity noted = self->identity();
    // One action serves both cases. Nothing read through found is used after the first wait, so a
    // list that changes behind the dialog does no harm.
    if (!self->isOwnComment(*found)) {
        const QString type = QStringLiteral("comment");
        const QString title = QStringLiteral("举报评论");
        const bool filed = co_await self->m_ui.openReport(type, commentId, title);
        if (filed && self)
            self->m_ui.toast(QStringLiteral("举报已提交，平台会尽快处理"),
                             PostDetailToast::success);
        co_return;
    }

    const QString question = QStringLiteral("删除这条评论？");
    const QString message = QStringLiteral("删除后将不再展示，原帖不受影响。");
    const bool confirmed = co_await self->m_ui.confirmDelete(question, message);
    // The dialog can stay open for long, so the thread and the account are checked again before
    // anything is deleted.
    if (!confirmed || !self || !self->stillFor(noted))
        co_return;
    const std::shared_ptr<ContentOwnerRepository> owner =
        self->m_container.read(contentOwnerRepositoryProvider);
    bool deleted = false;
    std::exception_ptr failure;
    const QString contentType = QStringLiteral("comment");
    const QString contentId = QString::number(commentId);
    try {
        co_await owner->deleteContent(contentType, contentId);
        deleted = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->stillFor(noted))
        co_return;
    if (!deleted) {
        self->m_ui.toast(messageOf(failure, QStringLiteral("删除失败，请稍后重试")),
                         PostDetailToast::error);
        co_return;
    }
    // The cached comments and post still hold the deleted comment, so both are dropped before the
    // thread loads its first page again.
    self->m_container.invalidate(postCommentsProvider(self->m_postId));
    self->m_container.invalidate(postDetailProvider(self->m_postId));
    // A reply still aimed at the deleted comment would be sent to something that no longer exists.
    if (self->m_replyTarget && self->m_replyTarget->id == commentId)
        self->cancelReply();
    spawn(self->loadComments(true), kTag);
    self->m_ui.toast(QStringLiteral("评论已删除"), PostDetailToast::success);
}

void PostCommentThread::startReply(qint64 commentId)
{
    const CommentItem *found = findComment(commentId);
    if (!found || found->isDeleted)
        return;
    // The target is a copy, so the composer keeps it even if the list is emptied or reloaded.
    m_replyTarget = *found;
    emit changed();
    m_ui.focusComposer();
}

void PostCommentThread::cancelReply()
{
    if (!m_replyTarget)
        return;
    m_replyTarget.reset();
    emit changed();
}

QString PostCommentThread::keyFor(const QString &text, std::optional<qint64> targetId)
{
    // The key changes as soon as the text or the target does. If "hi" to comment 7 fails, sending
    // it again reuses the key, while "hi!" or another target gets a new one.
    if (!m_keptKey || m_keptKey->text != text || m_keptKey->targetId != targetId)
        m_keptKey = KeptKey{RequestIds::next(), text, targetId};
    return m_keptKey->key;
}

QCoro::Task<> PostCommentThread::submitComment(QString text)
{
    return runSubmit(this, std::move(text));
}

QCoro::Task<> PostCommentThread::runSubmit(QPointer<PostCommentThread> self, QString text)
{
    if (!self)
        co_return;
    // Trimming comes first, so blanks at either end do not count towards the limit. An emoji
    // outside the basic plane takes two units, so 500 of them fill the 1000.
    const QString content = text.trimmed();
    if (content.isEmpty() || self->m_submitting)
        co_return;
    // The limit counts UTF-16 units, as the service does.
    if (content.size() > kMaxCommentLength) {
        self->m_ui.toast(QStringLiteral("评论不能超过 1000 字"), PostDetailToast::plain);
        co_return;
    }
    self->m_submitting = true;
    const SessionIdentity noted = self->identity();
    // Target and key are fixed before the wait; choosing another comment to reply to meanwhile
    // does not redirect this send.
    const std::optional<qint64> targetId =
        self->m_replyTarget ? std::optional<qint64>(self->m_replyTarget->id) : std::nullopt;
    const QString key = self->keyFor(content, targetId);
    emit self->changed();

    const std::shared_ptr<FeedRepository> repo = self->repository();
    const qint64 postId = self->m_postId;
    std::optional<CommentItem> created;
    std::exception_ptr failure;
    try {
        created = co_await repo->createComment(postId, content, key, targetId);
    } catch (...) {
        failure = std::current_exception();
    }
    // An account switch ended the send on its side.
    if (!self || !self->stillFor(noted))
        co_return;
    self->m_submitting = false;
    // A failure leaves the key, the reply target and the composer as they are, so the user can
    // send the same thing again.
    if (!created) {
        self->m_ui.toast(messageOf(failure, QStringLiteral("评论发布失败，请稍后重试")),
                         PostDetailToast::error);
        emit self->changed();
        co_return;
    }
    // Dropped after success, so sending the same text once more is a new comment and not a repeat
    // of this one.
    self->m_keptKey.reset();
    ++self->m_countVersion;
    self->m_ui.clearComposer(true);
    self->m_replyTarget.reset();
    // An unknown count stays unknown; counting from nothing would show 1 for a post with many
    // comments.
    if (self->m_commentCount)
        ++*self->m_commentCount;
    self->insertCreated(*created);
    emit self->changed();
    // Called last, when the list and the count already include the new comment.
    if (self->onCommentCreated)
        self->onCommentCreated();
}

void PostCommentThread::insertCreated(const CommentItem &created)
{
    if (!created.parentId) {
        // First whatever its time says; the next merge sorts the list again.
        m_comments.prepend(created);
        m_rootsInOrder = false;
        return;
    }
    // The parent is sought among the roots. If it is not loaded the reply gets no row, though the
    // post's count has already risen.
    const qsizetype at = indexOfRoot(m_comments, *created.parentId);
    if (at < 0)
        return;
    const CommentItem &root = m_comments.at(at);
    m_comments[at] = root.copyWith({
        .replies = sortReplies(root.replies + QList<CommentItem>{created}),
        .replyCount = root.replyCount + 1,
    });
    // Opened so that the sender sees the new reply.
    m_expandedRoots.insert(root.id);
}

void PostCommentThread::raiseCountVersion()
{
    ++m_countVersion;
}

void PostCommentThread::resetForAccountSwitch()
{
    clearLoaded();
    // Moving the generation discards page loads in flight. Likes and sends are discarded by their
    // identity check and return before clearing their own marks, which is why those are cleared
    // here.
    ++m_generation;
    ++m_countVersion;
    m_commentCount.reset();
    m_pendingLikes.clear();
    m_replyTarget.reset();
    m_keptKey.reset();
    // The old account's send never reports back here.
    m_submitting = false;
    // Shows the thread as loading until the caller starts the new load, so it does not look like a
    // post without comments.
    m_loading = true;
    emit changed();
}

} // namespace orvat
