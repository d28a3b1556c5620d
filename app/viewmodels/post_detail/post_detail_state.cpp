/*
 * Holds what a post's page shows and carries out its actions: like, bookmark, follow, report,
 * delete and share. The post on display is put together from the provider's value, the page's own
 * changed copy in m_overlay, the coordinator's interaction state and the comment thread's count.
 * Listeners set up in start() feed changes in, and changed() tells the view to read again. An
 * action typically marks itself busy, works in a static coroutine and applies its answer if the
 * state still lives under the same session identity. Actions that change the post raise the
 * thread's count version, so that a refresh begun earlier is dropped.
 */
#include "post_detail_state.h"

#include "app/api/bookmark_group/bookmark_group_repository.h"
#include "app/api/home/home_repository.h"
#include "app/api/post/content_owner_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/models/bookmark_group/bookmark_group.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "framework/async/spawn.h"
#include "post_comment_thread.h"

namespace orvat {

namespace {
const QString kTag = QStringLiteral("post_detail");
const QString kGroupsUnreadable = QStringLiteral("收藏已保留，分组暂时无法读取，请稍后再试");

QCoro::Task<> finished()
{
    // A task that is already complete, so an action with nothing to do still returns something its
    // caller can await.
    co_return;
}

// A view is counted or not; the page never waits for it.
QCoro::Task<> sendView(std::shared_ptr<FeedRepository> repository, qint64 postId)
{
    // This holds the repository but not the page's state, so leaving the page does not disturb the
    // request.
    try {
        co_await repository->recordPostView(postId);
    } catch (...) {
        // Counting a view is best-effort, as above.
    }
}
} // namespace

QString postActionLabel(PostAction action)
{
    switch (action) {
    case PostAction::share:
        return QStringLiteral("分享帖子");
    case PostAction::report:
        return QStringLiteral("举报内容");
    case PostAction::bookmarkGroup:
        return QStringLiteral("收藏分组");
    case PostAction::deletePost:
        return QStringLiteral("删除");
    case PostAction::aboutAuthor:
        return QStringLiteral("关于作者");
    }
    // The switch has no default, which lets a compiler warn when an action is added without a
    // label. A value outside the enum gives an empty text.
    return {};
}

bool isDestructivePostAction(PostAction action)
{
    return action == PostAction::deletePost;
}

// A comments sheet drops the deep-linked id, so its thread never opens a context. The thread is
// built from m_initialCommentId, which must therefore be declared before m_thread. The container
// and the ui are held by reference and must outlive this state.
PostDetailState::PostDetailState(ProviderContainer &container, qint64 postId,
                                 std::optional<qint64> initialCommentId, bool commentsSheet,
                                 PostDetailUi &ui, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
    , m_postId(postId)
    , m_initialCommentId(commentsSheet ? std::nullopt : initialCommentId)
    , m_commentsSheet(commentsSheet)
    , m_thread(std::make_unique<PostCommentThread>(container, postId, m_initialCommentId, ui))
    , m_identity(container.read(sessionIdentityProvider))
{
    connect(m_thread.get(), &PostCommentThread::changed, this, &PostDetailState::changed);
    m_thread->onCommentCreated = [this] { commentCreated(); };
}

PostDetailState::~PostDetailState()
{
    // The thread may outlive the listeners by a moment; it must not call back.
    m_thread->onCommentCreated = nullptr;
}

void PostDetailState::start()
{
    // A second call would register the listeners twice, and each change would then be handled
    // twice.
    if (m_started)
        return;
    m_started = true;
    // Firing at once hands over a post the provider already has, so loadedChanged() can run before
    // start() returns.
    m_listeners.push_back(m_container.listen(
        postDetailProvider(m_postId),
        [this](const AsyncValue<FeedPost> *, const AsyncValue<FeedPost> &next) {
            loadedChanged(next);
        },
        Fire::Immediately));
    m_listeners.push_back(m_container.listen(
        postInteractionCoordinatorProvider,
        [this](const PostInteractionState *, const PostInteractionState &) { emit changed(); }));
    m_listeners.push_back(m_container.listen(
        creatorFollowCoordinatorProvider, [this](const CreatorFollowCoordinatorState *previous,
                                                 const CreatorFollowCoordinatorState &next) {
            // The coordinator's state keeps its last event, so the event is compared with the
            // previous one. Otherwise an unrelated change of that state would apply an old follow
            // again.
            if (next.event && (!previous || previous->event != next.event))
                followChanged(*next.event);
        }));
    m_listeners.push_back(m_container.listen(
        sessionIdentityProvider,
        [this](const SessionIdentity *, const SessionIdentity &next) { identityChanged(next); }));
    spawn(m_thread->loadComments(true), kTag);
}

SessionIdentity PostDetailState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

bool PostDetailState::stillCurrent(const QPointer<PostDetailState> &self,
                                   const SessionIdentity &noted)
{
    // Static and given a QPointer, so it can be asked after a wait when the state may be gone; the
    // pointer is tested before the identity is read.
    return self && self->identity() == noted;
}

bool PostDetailState::onScreen(const QPointer<PostDetailState> &self, const SessionIdentity &noted)
{
    // Stricter than stillCurrent(): when another page lies on top, a toast or sheet from here
    // would appear over that one.
    return stillCurrent(self, noted) && self->m_ui.isCurrentRoute();
}

AsyncValue<FeedPost> PostDetailState::loaded() const
{
    return m_loaded;
}

std::optional<FeedPost> PostDetailState::post() const
{
    // One copy of the value serves the whole call. The result is put together anew each time, so
    // callers that need a steady post keep what they got.
    const AsyncValue<FeedPost> value = loaded();
    std::optional<PendingFollowChange> pending;
    if (const FeedPost *post = value.valueOrNull(); post && post->creatorId) {
        // Changes are looked up by the post's creator, so a follow heard for someone else has no
        // effect on this post.
        const auto change = m_pendingFollows.constFind(*post->creatorId);
        if (change != m_pendingFollows.cend())
            pending = PendingFollowChange{change.key(), change.value()};
    }
    return shownPost(value, m_overlay, m_container.read(postInteractionCoordinatorProvider),
                     m_thread->commentCount(), pending);
}

bool PostDetailState::postLoading() const
{
    // Loading means neither a post nor a failure, so a reload behind a post already on show does
    // not bring the loading view back.
    return !postError() && !post();
}

std::exception_ptr PostDetailState::postError() const
{
    const AsyncValue<FeedPost> value = loaded();
    return postLoadFailed(value) ? value.error() : nullptr;
}

bool PostDetailState::isNotFound() const
{
    const AsyncValue<FeedPost> value = loaded();
    if (!postLoadFailed(value))
        return false;
    // Only a service answer with status 404 counts as not found. A lost connection or another
    // status stays an ordinary error that can be retried.
    const ApiException *error = value.errorAs<ApiException>();
    return error && error->statusCode() == 404;
}

bool PostDetailState::likeBookmarkEnabled() const
{
    // The page's flag covers its own like or bookmark; the coordinator covers a like on this post
    // that it still has pending.
    return !m_likeBookmarkBusy &&
           !m_container.read(postInteractionCoordinatorProvider).isLikePending(m_postId);
}

std::optional<qint64> PostDetailState::viewerUserId() const
{
    const std::optional<OVUser> user = m_container.read(ovCurrentUserProvider);
    if (!user)
        return std::nullopt;
    bool ok = false;
    // The id must read as a whole number after trimming: "42" gives 42, while text or an empty id
    // gives none and not 0.
    const qint64 id = user->id().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

bool PostDetailState::isOwnPost() const
{
    const std::optional<FeedPost> shown = post();
    const std::optional<qint64> viewer = viewerUserId();
    // False as long as the post or the viewer is unknown.
    return shown && viewer && shown->author.id == *viewer;
}

bool PostDetailState::showsFollowButton() const
{
    const std::optional<FeedPost> shown = post();
    // With no known viewer the post is not their own, so the button shows for them too, provided
    // the post names a creator.
    return shown && shown->creatorId && !isOwnPost();
}

QList<PostAction> PostDetailState::postActions() const
{
    const std::optional<FeedPost> shown = post();
    if (!shown)
        return {};
    // Report and delete exclude each other, and an unknown viewer gets neither. The order added is
    // the order returned: an owner with a bookmarked post and a share channel gets share, bookmark
    // group, delete, about the author.
    const std::optional<qint64> viewer = viewerUserId();
    QList<PostAction> actions;
    if (m_container.read(shareCapabilitiesProvider).anyShareChannel())
        actions << PostAction::share;
    if (viewer && *viewer != shown->author.id)
        actions << PostAction::report;
    if (shown->isBookmarked && !m_bookmarkGroupBusy)
        actions << PostAction::bookmarkGroup;
    if (viewer && *viewer == shown->author.id)
        actions << PostAction::deletePost;
    actions << PostAction::aboutAuthor;
    return actions;
}

void PostDetailState::loadedChanged(const AsyncValue<FeedPost> &value)
{
    // Stored whatever it holds, since loading and failure are read from m_loaded as well.
    m_loaded = value;
    if (const FeedPost *post = value.valueOrNull()) {
        if (!m_hadPost) {
            m_hadPost = true;
            // Changes heard before the post was here go into the page's copy
            // now, so a later change or the page's own toggle replaces them.
            if (post->creatorId && !m_overlay) {
                const auto change = m_pendingFollows.constFind(*post->creatorId);
                if (change != m_pendingFollows.cend()) {
                    FeedPost folded = *post;
                    folded.isFollowing = change.value();
                    m_overlay = folded;
                }
            }
            // Cleared once the first post is here: its creator is known from now on, so
            // followChanged() can change the copy directly.
            m_pendingFollows.clear();
        }
        recordViewOnce();
    }
    emit changed();
}

void PostDetailState::recordViewOnce()
{
    if (m_viewRecorded || m_commentsSheet)
        return;
    // Set before the request, so neither later values nor a failed request count the view again. A
    // comments sheet does not count one.
    m_viewRecorded = true;
    spawn(sendView(m_container.read(feedRepositoryProvider), m_postId), kTag);
}

void PostDetailState::followChanged(const CreatorFollowEvent &event)
{
    // An event published for another account says nothing about what this one follows.
    if (event.identity != identity())
        return;
    if (!m_hadPost) {
        // Kept per creator: the post's creator is not known yet.
        m_pendingFollows.insert(event.creatorId, event.isFollowing);
        return;
    }
    // Once the page has its own copy, changes go there, which keeps the likes and bookmarks
    // already in it.
    if (m_overlay) {
        if (m_overlay->creatorId != event.creatorId)
            return;
        m_overlay->isFollowing = event.isFollowing;
        emit changed();
        return;
    }
    const FeedPost *post = m_loaded.valueOrNull();
    if (!post || post->creatorId != event.creatorId)
        return;
    // The loaded value is not changed in place; a copy with the new follow state becomes the
    // overlay.
    FeedPost followed = *post;
    followed.isFollowing = event.isFollowing;
    m_overlay = followed;
    emit changed();
}

void PostDetailState::identityChanged(const SessionIdentity &now)
{
    // Compared with the last identity seen, so a notice that repeats it does not empty the page.
    if (now == m_identity)
        return;
    m_identity = now;
    QPointer<PostDetailState> self(this);
    // A sheet does not reload for the new account. It leaves after the frame, with a guard in case
    // it is closed before then.
    if (m_commentsSheet) {
        m_ui.clearComposer(true);
        m_ui.afterFrame([self] {
            if (self)
                self->m_ui.leave();
        });
        return;
    }
    // The overlay and the kept follows belong to the old account. Its running likes, bookmarks and
    // follows return without clearing their busy flags once the identity differs, so the flags are
    // freed here or the buttons would stay locked.
    m_overlay.reset();
    m_pendingFollows.clear();
    m_likeBookmarkBusy = false;
    m_bookmarkGroupBusy = false;
    m_followBusy = false;
    m_deleteBusy = false;
    m_thread->resetForAccountSwitch();
    m_ui.clearComposer(false);
    emit changed();
    // The identity is checked again when the callback runs: going from A to B to C within one
    // frame queues two callbacks, and the one for B then does nothing.
    m_ui.afterFrame([self, now] {
        if (self && self->identity() == now)
            spawn(self->m_thread->loadComments(true), kTag);
    });
}

void PostDetailState::adoptResolved(const FeedPost &post)
{
    // The coordinator's state is laid over the given post, so callers must have told the
    // coordinator of their change first.
    m_overlay = m_container.read(postInteractionCoordinatorProvider).resolve(post);
    // An existing discover view model is brought in line; where there is none, nothing is read.
    if (m_container.exists(discoverViewModelProvider))
        m_container.read(discoverViewModelProvider.notifier()).syncPostInteractions(*m_overlay);
    emit changed();
}

void PostDetailState::commentCreated()
{
    // The copy before the thread's count: the coordinator adds the one comment itself.
    std::optional<FeedPost> base = m_overlay;
    // post() would not do as the base, because it brings in the thread's count, which already
    // includes the new comment. With 7 loaded and 8 in the thread, adding one more would give 9.
    if (!base) {
        if (const FeedPost *post = m_loaded.valueOrNull())
            base = *post;
    }
    if (!base)
        return;
    m_container.read(postInteractionCoordinatorProvider.notifier()).commentCreated(*base);
    adoptResolved(*base);
}

void PostDetailState::errorToast(std::exception_ptr error, const QString &fallback)
{
    QString text = fallback;
    try {
        // The error must not be null, so callers test their failure first.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (!e.message().isEmpty())
            text = e.message();
    } catch (...) {
        // Not a service answer: the fallback text stands.
    }
    m_ui.toast(text, PostDetailToast::error);
}

QCoro::Task<> PostDetailState::refresh()
{
    return runRefresh(this);
}

QCoro::Task<> PostDetailState::runRefresh(QPointer<PostDetailState> self)
{
    if (!self)
        co_return;
    const SessionIdentity noted = self->identity();
    // Noted before the request: if it was 3 and a comment sent meanwhile made it 4, the fresh copy
    // may be older than what the page shows.
    const quint64 countVersion = self->m_thread->countVersion();
    std::optional<FeedPost> fresh;
    try {
        SharedTask<FeedPost> reload = self->m_container.refresh(postDetailProvider(self->m_postId));
        fresh = co_await reload;
    } catch (...) {
        fresh.reset();
    }
    if (!stillCurrent(self, noted))
        co_return;
    if (!fresh) {
        // A failed refresh leaves the post and its comments as they were.
        self->m_ui.toast(QStringLiteral("刷新失败，请稍后重试"), PostDetailToast::plain);
        co_return;
    }
    // A like, bookmark, follow or comment finished meanwhile: the fresh copy
    // may predate it.
    if (self->m_thread->countVersion() != countVersion)
        co_return;
    // The post is replaced before the thread is emptied and loaded again, so the two belong to the
    // same refresh.
    self->adoptResolved(*fresh);
    spawn(self->m_thread->loadComments(true), kTag);
}

void PostDetailState::retryPost()
{
    // The listener from start() takes in what the new load yields; nothing is awaited here.
    m_container.invalidate(postDetailProvider(m_postId));
}

QCoro::Task<> PostDetailState::toggleLike()
{
    const std::optional<FeedPost> shown = post();
    // Like and bookmark share one flag. Both start from a copy of the post and put a copy back, so
    // two running side by side could undo each other's result.
    if (!shown || m_likeBookmarkBusy)
        return finished();
    m_likeBookmarkBusy = true;
    emit changed();
    return runToggleLike(this, *shown);
}

QCoro::Task<> PostDetailState::runToggleLike(QPointer<PostDetailState> self, FeedPost post)
{
    // self is still set here: a QCoro task runs at once up to its first wait, and the caller
    // passed its own pointer.
    const SessionIdentity noted = self->identity();
    std::exception_ptr failure;
    try {
        QCoro::Task<> toggle =
            self->m_container.read(postInteractionCoordinatorProvider.notifier()).toggleLike(post);
        co_await std::move(toggle);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent(self, noted))
        co_return;
    if (failure) {
        self->errorToast(failure, QStringLiteral("操作失败，请稍后重试"));
    } else {
        // Raised before the copy is adopted, so a refresh under way drops its older answer. The
        // post is the one from before the toggle; its new like state comes from the coordinator.
        self->m_thread->raiseCountVersion();
        self->adoptResolved(post);
    }
    self->m_likeBookmarkBusy = false;
    emit self->changed();
}

QCoro::Task<> PostDetailState::toggleBookmark()
{
    const std::optional<FeedPost> shown = post();
    if (!shown || m_likeBookmarkBusy)
        return finished();
    m_likeBookmarkBusy = true;
    emit changed();
    return runToggleBookmark(this, *shown);
}

QCoro::Task<> PostDetailState::runToggleBookmark(QPointer<PostDetailState> self, FeedPost post)
{
    const SessionIdentity noted = self->identity();
    std::shared_ptr<FeedRepository> repository = self->m_container.read(feedRepositoryProvider);
    std::optional<FeedPost> updated;
    std::exception_ptr failure;
    try {
        // The wanted state is sent, not a bare toggle: the opposite of what the copy showed when
        // the user tapped.
        updated = co_await repository->setPostBookmarked(post, !post.isBookmarked);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent(self, noted))
        co_return;
    if (failure) {
        self->errorToast(failure, QStringLiteral("操作失败，请稍后重试"));
    } else {
        // The coordinator learns of the bookmark first, because adoptResolved() reads its state to
        // build the page's copy.
        self->m_container.read(postInteractionCoordinatorProvider.notifier())
            .bookmarked(*updated, updated->isBookmarked);
        self->m_thread->raiseCountVersion();
        self->adoptResolved(*updated);
    }
    self->m_likeBookmarkBusy = false;
    emit self->changed();
    if (!updated)
        co_return;
    // A new bookmark leads on to choosing a group. The flag is already free by then, so like and
    // bookmark work while the groups load.
    if (updated->isBookmarked) {
        QCoro::Task<> groups = runOpenBookmarkGroups(self, *updated, true);
        co_await std::move(groups);
        co_return;
    }
    // The post left its group too: the groups' counts moved.
    try {
        QCoro::Task<> reload =
            self->m_container.read(bookmarkGroupControllerProvider.notifier()).reload();
        co_await std::move(reload);
    } catch (...) {
        // The bookmark is gone already; the group counts catch up on their next read.
    }
}

QCoro::Task<> PostDetailState::openBookmarkGroups(bool newBookmark)
{
    const std::optional<FeedPost> shown = post();
    if (!shown)
        return finished();
    // Runs from the copy shown at the tap; a post that is not bookmarked ends there at once.
    return runOpenBookmarkGroups(this, *shown, newBookmark);
}

QCoro::Task<> PostDetailState::runOpenBookmarkGroups(QPointer<PostDetailState> self, FeedPost post,
                                                     bool newBookmark)
{
    // Also reached after a bookmark request, when self may be gone or another page may be on top,
    // so both are tested here and not left to the caller.
    if (!self || !post.isBookmarked || self->m_bookmarkGroupBusy || !self->m_ui.isCurrentRoute())
        co_return;
    self->m_bookmarkGroupBusy = true;
    emit self->changed();
    const SessionIdentity noted = self->identity();
    bool failed = false;
    try {
        QCoro::Task<> reload =
            self->m_container.read(bookmarkGroupControllerProvider.notifier()).reload();
        co_await std::move(reload);
        // Off screen nothing more is asked or shown, but the flow still reaches the end, where the
        // busy flag is cleared.
        if (onScreen(self, noted)) {
            // Read again: the controller of another account replaces the old one.
            const BookmarkGroupController &controller =
                self->m_container.read(bookmarkGroupControllerProvider.notifier());
            // A copy, because it is used again after the next wait, when the controller it came
            // from may have been replaced. A load error counts as having no groups to read.
            const std::optional<BookmarkGroupsSnapshot> groups =
                controller.loadError() ? std::nullopt : controller.snapshot();
            if (!groups) {
                self->m_ui.toast(kGroupsUnreadable, PostDetailToast::plain);
            } else {
                std::shared_ptr<BookmarkGroupRepository> repository =
                    self->m_container.read(bookmarkGroupRepositoryProvider);
                const QString postId = QString::number(post.id);
                const BookmarkRelation relation = co_await repository->readBookmark(postId);
                // The sheet opens only for a relation that names this post and is still
                // bookmarked. If the bookmark was removed meanwhile, the flow ends without a
                // message.
                if (onScreen(self, noted) && relation.bookmarked && relation.postId == postId) {
                    // With no custom group and none assigned there is nothing to choose, so a
                    // toast takes the place of the sheet.
                    if (groups->groups.isEmpty() && !relation.groupId) {
                        self->m_ui.toast(newBookmark
                                             ? QStringLiteral("已加入全部收藏")
                                             : QStringLiteral("已加入全部收藏，暂无自定义分组"),
                                         PostDetailToast::success);
                    } else {
                        QCoro::Task<> sheet =
                            self->m_ui.showBookmarkMoveSheet(relation, newBookmark);
                        // Waiting for the sheet keeps the busy flag set while it is open, so the
                        // action is not offered a second time.
                        co_await std::move(sheet);
                    }
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (failed && onScreen(self, noted))
        self->m_ui.toast(kGroupsUnreadable, PostDetailToast::plain);
    // After an account switch the flag was reset already and may belong to a new run, so an old
    // one leaves it alone.
    if (self && self->identity() == noted) {
        self->m_bookmarkGroupBusy = false;
        emit self->changed();
    }
}

QCoro::Task<> PostDetailState::toggleFollow()
{
    const std::optional<FeedPost> shown = post();
    // A post without a creator has nobody to follow. This check is also what lets the coroutine
    // read creatorId without testing it.
    if (!shown || !shown->creatorId || m_followBusy)
        return finished();
    m_followBusy = true;
    emit changed();
    return runToggleFollow(this, *shown);
}

QCoro::Task<> PostDetailState::runToggleFollow(QPointer<PostDetailState> self, FeedPost post)
{
    const SessionIdentity noted = self->identity();
    const qint64 creatorId = *post.creatorId;
    std::shared_ptr<HomeRepository> repository = self->m_container.read(homeRepositoryProvider);
    std::optional<HomeFollowState> answer;
    std::exception_ptr failure;
    try {
        answer = co_await repository->setCreatorFollow(creatorId, !post.isFollowing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent(self, noted))
        co_return;
    if (failure) {
        self->errorToast(failure, QStringLiteral("关注操作失败，请稍后重试"));
    } else {
        self->m_thread->raiseCountVersion();
        // The overlay may have moved during the wait, for instance through a like, so the follow
        // state is set on the newest copy. The post from the tap serves when there is none.
        FeedPost followed = self->m_overlay.value_or(post);
        followed.isFollowing = answer->isFollowing;
        self->m_overlay = followed;
        // The page's own answer is newer than anything heard before it.
        self->m_pendingFollows.clear();
        // While the service says its count is still pending, the new follow state is published
        // without a number.
        const std::optional<qint64> followers =
            answer->projectionPending ? std::nullopt : std::optional<qint64>(answer->followerCount);
        self->m_container.read(creatorFollowCoordinatorProvider.notifier())
            .publish(creatorId, noted, answer->isFollowing, followers);
    }
    // Publishing reaches the coordinator's listeners, this state among them, so the pointer is
    // tested again before the flag is touched.
    if (!self)
        co_return;
    self->m_followBusy = false;
    emit self->changed();
}

void PostDetailState::openAuthor()
{
    const std::optional<FeedPost> shown = post();
    if (!shown)
        return;
    openUserProfile(shown->author.id, shown->author.isDeletedUser,
                    QStringLiteral("作者账号已注销"));
}

void PostDetailState::openUserProfile(qint64 userId, bool deleted, QString deletedMessage)
{
    // A deleted account is never opened, whatever its id. An id of 0 or below has no profile
    // either and gets the general message.
    if (!deleted && userId > 0) {
        m_ui.push(AppRoutes::publicUserProfilePath(userId));
        return;
    }
    m_ui.toast(deleted ? deletedMessage : QStringLiteral("暂时无法查看该用户的个人主页"),
               PostDetailToast::error);
}

QCoro::Task<> PostDetailState::showReportSheet()
{
    const std::optional<FeedPost> shown = post();
    if (!shown)
        return finished();
    return runReport(this, *shown);
}

QCoro::Task<> PostDetailState::runReport(QPointer<PostDetailState> self, FeedPost post)
{
    const SessionIdentity noted = self->identity();
    QCoro::Task<bool> report =
        self->m_ui.openReport(QStringLiteral("post"), post.id, QStringLiteral("举报帖子"));
    const bool filed = co_await std::move(report);
    // Closing the sheet without filing says nothing, and neither does a report filed before the
    // account changed.
    if (filed && stillCurrent(self, noted))
        self->m_ui.toast(QStringLiteral("举报已提交，平台会尽快处理"), PostDetailToast::success);
}

QCoro::Task<> PostDetailState::confirmAndDeletePost()
{
    const std::optional<FeedPost> shown = post();
    if (!shown || m_deleteBusy)
        return finished();
    // Set before the question appears, so a second tap cannot open a second dialog over the first.
    m_deleteBusy = true;
    emit changed();
    return runDelete(this, *shown);
}

QCoro::Task<> PostDetailState::runDelete(QPointer<PostDetailState> self, FeedPost post)
{
    const SessionIdentity noted = self->identity();
    QCoro::Task<bool> question = self->m_ui.confirmDelete(
        QStringLiteral("删除这条帖子？"), QStringLiteral("删除后将不再对外展示，且无法自行恢复。"));
    const bool confirmed = co_await std::move(question);
    // The question may stay open across an account switch; the deletion must not then run under
    // the new account.
    if (confirmed && stillCurrent(self, noted)) {
        std::shared_ptr<ContentOwnerRepository> repository =
            self->m_container.read(contentOwnerRepositoryProvider);
        std::exception_ptr failure;
        try {
            co_await repository->deleteContent(QStringLiteral("post"), QString::number(post.id));
        } catch (...) {
            failure = std::current_exception();
        }
        if (stillCurrent(self, noted)) {
            if (failure) {
                self->errorToast(failure, QStringLiteral("删除失败，请稍后重试"));
            } else {
                // Cleared before leaving, since members may no longer be there afterwards. The
                // discover list and the cached post are dropped first, so neither keeps showing
                // the deleted post.
                self->m_deleteBusy = false;
                self->m_container.invalidate(discoverViewModelProvider);
                self->m_container.invalidate(postDetailProvider(post.id));
                self->m_ui.toast(QStringLiteral("动态已删除"), PostDetailToast::success);
                // Leaving may end this state at once.
                self->m_ui.leaveDeleted();
                co_return;
            }
        }
    }
    // A declined question and a failed deletion both come through here, which makes the action
    // available again.
    if (self) {
        self->m_deleteBusy = false;
        emit self->changed();
    }
}

QCoro::Task<> PostDetailState::runPostAction(PostAction action)
{
    switch (action) {
    case PostAction::share:
        m_ui.sharePost(m_postId);
        break;
    case PostAction::report:
        return showReportSheet();
    case PostAction::bookmarkGroup:
        return openBookmarkGroups(false);
    case PostAction::deletePost:
        return confirmAndDeletePost();
    case PostAction::aboutAuthor:
        openAuthor();
        break;
    }
    // Sharing and opening the author are done by now, so their caller gets a finished task; the
    // other actions return their own.
    return finished();
}

void PostDetailState::focusCommentComposer()
{
    // Any reply target is dropped first, so what is typed next becomes a comment on the post and
    // not a reply.
    m_thread->cancelReply();
    m_ui.showCommentHeader();
    m_ui.focusComposer();
}

} // namespace orvat
