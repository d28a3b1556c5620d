/*
 * Keeps the summary, posts and busy flags behind one community's page and runs the page's actions
 * against the repositories. start() hooks up the providers and loads the first page; from then on
 * each change of state is announced through changed(), and the page reads the getters again. An
 * action checks its guards and sets its flag at once, then hands over to a run... coroutine that
 * reaches the object through a QPointer, since the page can be destroyed during any wait. Request
 * counters and the session identity decide whether an answer that arrives late may still be
 * applied.
 */
#include "community_page_state.h"

#include "app/api/client/request_ids.h"
#include "app/api/community/community_moderation_capabilities_providers.h"
#include "app/api/community/community_moderation_enabled.h"
#include "app/api/community/community_moderation_repository.h"
#include "app/api/community/community_repository.h"
#include "app/api/media/image_upload_repository.h"
#include "app/api/post/content_owner_repository.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/services/media/image_picker.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/community_providers.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

const QString kTag = QStringLiteral("community_page");

// Returned when an action has nothing to do, so the caller still gets a task to await.
QCoro::Task<> finished()
{
    co_return;
}

// The cover is bounded by its width only.
ImagePickRequest coverPickRequest()
{
    ImagePickRequest request;
    // The height limit is 1920 * 64 = 122880, so the width is what binds for any picture less than
    // 64 times as tall as it is wide.
    request.maxSize = QSize(1920, 1920 * 64);
    request.quality = 88;
    return request;
}

} // namespace

// Nothing is read or listened to yet; that waits for start().
CommunityPageState::CommunityPageState(ProviderContainer &container, qint64 communityId,
                                       CommunityPageUi &ui, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
    , m_communityId(communityId)
{}

CommunityPageState::~CommunityPageState() = default;

void CommunityPageState::start()
{
    // A second call would register the listeners again and load the first page twice.
    if (m_started)
        return;
    m_started = true;
    // The callbacks capture this, so the subscriptions are kept in a member instead of being left
    // to live on their own.
    m_listeners.push_back(m_container.listen(
        communityDetailProvider(m_communityId),
        [this](const AsyncValue<CommunitySummary> *, const AsyncValue<CommunitySummary> &next) {
            communityChanged(next);
        },
        Fire::Immediately));
    m_listeners.push_back(m_container.listen(
        postInteractionCoordinatorProvider,
        [this](const PostInteractionState *, const PostInteractionState &) { emit changed(); }));
    m_listeners.push_back(m_container.listen(
        communityModerationEnabledProvider,
        [this](const AsyncValue<bool> *, const AsyncValue<bool> &next) {
            // No value, as while loading or after an error, counts as disabled. The page is told
            // only when the flag really flips.
            const bool *enabled = next.valueOrNull();
            const bool now = enabled && *enabled;
            if (now != m_moderationEnabled) {
                m_moderationEnabled = now;
                emit changed();
            }
        },
        Fire::Immediately));
    spawn(loadFirstPage(false), kTag);
}

SessionIdentity CommunityPageState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

void CommunityPageState::communityChanged(const AsyncValue<CommunitySummary> &value)
{
    m_loaded = value;
    // Remembered apart from m_loaded, so a reload that carries no value yet still leaves
    // community() something to return.
    if (const CommunitySummary *community = value.valueOrNull())
        m_lastLoaded = *community;
    emit changed();
}

// Picks the summary to show in a fixed order: the override left by a join, a cover change or a
// refresh, then the provider's value, then the last loaded one while the provider is loading. The
// last one is not used after an error, which lets communityFailed() become true.
std::optional<CommunitySummary> CommunityPageState::community() const
{
    if (m_override)
        return m_override;
    if (const CommunitySummary *community = m_loaded.valueOrNull())
        return *community;
    if (m_loaded.isLoading())
        return m_lastLoaded;
    return std::nullopt;
}

bool CommunityPageState::communityLoading() const
{
    // Also true when the provider has neither a value nor an error, so a page without a summary is
    // always either loading or failed.
    return !community() && !communityFailed();
}

bool CommunityPageState::communityFailed() const
{
    return !community() && !m_loaded.isLoading() && m_loaded.hasError();
}

void CommunityPageState::reloadCommunity()
{
    // Dropped before the invalidation, so that community() can't fall back on the old summary
    // while the provider loads again.
    m_lastLoaded.reset();
    m_container.invalidate(communityDetailProvider(m_communityId));
    emit changed();
}

// The user id is text and post authors carry numbers, so it is parsed here: " 42 " gives 42, while
// an id that isn't a number gives nothing, as if no user were known. Such a viewer matches no post
// as its author.
std::optional<qint64> CommunityPageState::viewerUserId() const
{
    const std::optional<OVUser> user = m_container.read(ovCurrentUserProvider);
    if (!user)
        return std::nullopt;
    bool ok = false;
    const qint64 id = user->id().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

bool CommunityPageState::isOwner() const
{
    const std::optional<CommunitySummary> shown = community();
    return shown && shown->viewer.role == QStringLiteral("owner");
}

bool CommunityPageState::canReport() const
{
    // Needs a loaded summary as well: isOwner() is also false when there is none, and that alone
    // must not offer the report.
    return community() && !isOwner();
}

bool CommunityPageState::canShare() const
{
    return m_container.read(shareCapabilitiesProvider).anyShareChannel();
}

bool CommunityPageState::showsReportTasks() const
{
    const std::optional<CommunitySummary> shown = community();
    return shown && shown->viewer.canManageContent && m_moderationEnabled;
}

std::optional<CommunityDiscussionBar> CommunityPageState::discussionBar() const
{
    const std::optional<CommunitySummary> shown = community();
    if (!shown)
        return std::nullopt;
    return communityDiscussionBar(shown->viewer);
}

std::optional<CommunityGovernance> CommunityPageState::governanceFor(const FeedPost &post) const
{
    const std::optional<CommunitySummary> shown = community();
    if (!shown)
        return std::nullopt;
    return communityGovernanceFor(post, shown->viewer, viewerUserId());
}

// Rethrows the stored exception to find its type. Only an ApiException with a message replaces the
// fallback, so internal errors such as the runtime_error thrown in runCoverUpload() don't reach
// the user as raw text.
void CommunityPageState::errorToast(std::exception_ptr error, const QString &fallback)
{
    QString text = fallback;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (!e.message().isEmpty())
            text = e.message();
    } catch (...) {
        // Not a service answer: the fallback text stands.
    }
    m_ui.toast(text, CommunityPageToast::error);
}

// --- posts

void CommunityPageState::selectSort(const QString &sort)
{
    // Choosing the current tab again keeps the list and its scroll of loaded pages instead of
    // clearing them.
    if (sort == m_sort)
        return;
    m_sort = sort;
    spawn(loadFirstPage(true), kTag + QStringLiteral(".sort"));
}

QCoro::Task<> CommunityPageState::loadFirstPage(bool reset)
{
    return runFirstPage(this, reset);
}

QCoro::Task<> CommunityPageState::runFirstPage(QPointer<CommunityPageState> self, bool reset)
{
    if (!self)
        co_return;
    // Each first-page load takes a new number. An answer is applied only while its number is still
    // the latest, so after a quick switch from one sort to another the slower first answer can't
    // overwrite the second.
    const quint64 request = ++self->m_postsRequest;
    const QString sort = self->m_sort;
    // Without a reset the old posts stay visible until the new page arrives, and they also survive
    // a failed load.
    if (reset)
        self->m_posts.clear();
    self->m_nextCursor.reset();
    self->m_hasMore = false;
    self->m_postsFailed = false;
    // A runMore() still waiting will see the new number and return without touching the flag, so
    // it has to be cleared here or loadMore() would stay blocked.
    self->m_loadingMore = false;
    self->m_postsLoading = true;
    emit self->changed();

    std::optional<CursorPage<FeedPost>> page;
    try {
        const std::shared_ptr<CommunityRepository> communities =
            self->m_container.read(communityRepositoryProvider);
        PostInteractionCoordinator &overlay =
            self->m_container.read(postInteractionCoordinatorProvider.notifier());
        QCoro::Task<CursorPage<FeedPost>> fetch =
            communities->fetchCommunityPosts(self->m_communityId, std::nullopt, sort);
        page = co_await overlay.load(std::move(fetch), postsOfPage);
    } catch (...) {
        page.reset();
    }
    // A superseded load leaves every flag alone, because they now belong to the newer load.
    if (!self || self->m_postsRequest != request)
        co_return;
    if (page) {
        // Posts deleted or held earlier on this page are filtered again, as the server's list may
        // still contain them.
        self->m_posts = dedupeCommunityPosts(page->items, self->m_removed);
        self->m_nextCursor = page->nextCursor;
        self->m_hasMore = page->hasMore;
    } else {
        self->m_postsFailed = true;
    }
    self->m_postsLoading = false;
    emit self->changed();
}

QCoro::Task<> CommunityPageState::loadMore()
{
    // The cursor must be present as well as m_hasMore, because runMore() dereferences it without
    // another check.
    if (m_postsLoading || m_loadingMore || !m_hasMore || !m_nextCursor)
        return finished();
    return runMore(this);
}

QCoro::Task<> CommunityPageState::runMore(QPointer<CommunityPageState> self)
{
    // Reads the number without raising it: a further page belongs to the first page it continues,
    // and any new first page makes it stale.
    const quint64 request = self->m_postsRequest;
    const QString cursor = *self->m_nextCursor;
    const QString sort = self->m_sort;
    self->m_loadingMore = true;
    emit self->changed();

    std::optional<CursorPage<FeedPost>> page;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<CommunityRepository> communities =
            self->m_container.read(communityRepositoryProvider);
        PostInteractionCoordinator &overlay =
            self->m_container.read(postInteractionCoordinatorProvider.notifier());
        QCoro::Task<CursorPage<FeedPost>> fetch =
            communities->fetchCommunityPosts(self->m_communityId, cursor, sort);
        page = co_await overlay.load(std::move(fetch), postsOfPage);
    } catch (...) {
        failure = std::current_exception();
    }
    // An older request's flag was already cleared by the load that replaced it.
    if (!self || self->m_postsRequest != request)
        co_return;
    if (page) {
        // Pages can overlap when posts are added between requests. With 1, 2, 3 shown and 3, 4
        // arriving, the result is 1, 2, 3, 4, where 3 is the newer copy in its old place.
        self->m_posts = dedupeCommunityPosts(self->m_posts + page->items, self->m_removed);
        self->m_nextCursor = page->nextCursor;
        self->m_hasMore = page->hasMore;
    } else {
        // m_nextCursor and m_hasMore are left as they were, so the next loadMore() asks for the
        // same page again.
        self->m_ui.toast(QStringLiteral("加载更多失败，请重试"), CommunityPageToast::error);
    }
    self->m_loadingMore = false;
    emit self->changed();
}

QCoro::Task<> CommunityPageState::refresh()
{
    // A second caller gets a finished task at once; it does not wait for the refresh already
    // running.
    if (m_refreshing)
        return finished();
    return runRefresh(this);
}

QCoro::Task<> CommunityPageState::runRefresh(QPointer<CommunityPageState> self)
{
    self->m_refreshing = true;
    // Noted before any wait, to tell later whether a join was started or completed while the
    // summary was on its way.
    const quint64 membership = self->m_membershipRequest;
    emit self->changed();

    // A QCoro task starts running when it is called, so the posts load alongside the summary and
    // are only awaited at the end. runFirstPage() reports its own failure through m_postsFailed,
    // so only the summary needs a toast here.
    QCoro::Task<> posts = runFirstPage(self, true);
    std::optional<CommunitySummary> fresh;
    try {
        SharedTask<CommunitySummary> reload =
            self->m_container.refresh(communityDetailProvider(self->m_communityId));
        fresh = co_await reload;
    } catch (...) {
        fresh.reset();
    }
    if (self) {
        if (!fresh)
            self->m_ui.toast(QStringLiteral("社区信息刷新失败，请重试"), CommunityPageToast::error);
        else if (self->m_membershipRequest == membership)
            self->m_override = fresh;
        // Otherwise a membership change made meanwhile wins.
    }
    // The refreshing flag falls only after both the summary and the posts have settled.
    co_await std::move(posts);
    if (self) {
        self->m_refreshing = false;
        emit self->changed();
    }
}

void CommunityPageState::dropPost(qint64 postId)
{
    // The id is remembered as well as filtered out, otherwise the next refresh or page could bring
    // the post back.
    m_removed.insert(postId);
    m_posts = dedupeCommunityPosts(m_posts, m_removed);
}

void CommunityPageState::openPost(qint64 postId)
{
    spawn(m_ui.pushAndWait(AppRoutes::postDetailPath(postId)), kTag + QStringLiteral(".post"));
}

void CommunityPageState::shareCommunity()
{
    m_ui.share(QStringLiteral("community"), m_communityId);
}

void CommunityPageState::leave()
{
    m_ui.leave();
}

// --- membership

QCoro::Task<> CommunityPageState::useDiscussionBar()
{
    const std::optional<CommunitySummary> shown = community();
    if (!shown)
        return finished();
    switch (communityDiscussionBar(shown->viewer).action) {
    case CommunityDiscussionBar::Action::compose: {
        AppRoutes::PublishOptions options;
        options.communityId = m_communityId;
        return m_ui.pushAndWait(AppRoutes::publishPostPath(options));
    }
    case CommunityDiscussionBar::Action::join:
        // One membership request at a time; a second tap while it runs does nothing.
        if (m_membershipBusy)
            return finished();
        m_membershipBusy = true;
        // Raised before the request goes out, so a refresh already under way can't put its summary
        // from before the join over the result.
        ++m_membershipRequest;
        emit changed();
        return runJoin(this, *shown);
    case CommunityDiscussionBar::Action::none:
        break;
    }
    return finished();
}

QCoro::Task<> CommunityPageState::runJoin(QPointer<CommunityPageState> self,
                                          CommunitySummary shown)
{
    std::optional<CommunitySummary> joined;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<CommunityRepository> communities =
            self->m_container.read(communityRepositoryProvider);
        QCoro::Task<CommunitySummary> joining =
            communities->setMembership(std::move(shown), CommunityMembershipChange::join);
        joined = co_await std::move(joining);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (joined) {
        // Raised again for a refresh that started while the join was running: it noted the first
        // value, and its summary may predate the membership.
        ++self->m_membershipRequest;
        self->m_override = joined;
    } else {
        self->errorToast(failure, QStringLiteral("社区加入或退出失败，请刷新后重试"));
    }
    self->m_membershipBusy = false;
    emit self->changed();
}

// --- cover

QCoro::Task<> CommunityPageState::changeCover()
{
    // The owner check is made here and not only in the page. From this point the busy flag stays
    // set until runCover() ends, whichever way the pick or upload goes.
    if (m_coverBusy || !isOwner())
        return finished();
    m_coverBusy = true;
    emit changed();
    return runCover(this);
}

QCoro::Task<> CommunityPageState::runCover(QPointer<CommunityPageState> self)
{
    // Three outcomes are kept apart: an exception sets pickFailed and shows a toast, a picture
    // goes on to the upload, and no picture without an exception ends silently.
    std::optional<PickedImage> picked;
    bool pickFailed = false;
    try {
        const std::shared_ptr<ImagePicker> picker = self->m_container.read(imagePickerProvider);
        QCoro::Task<std::optional<PickedImage>> picking = picker->pickImage(coverPickRequest());
        picked = co_await std::move(picking);
    } catch (...) {
        pickFailed = true;
    }
    if (!self)
        co_return;
    if (pickFailed) {
        self->m_ui.toast(QStringLiteral("无法读取所选图片，请检查相册权限"),
                         CommunityPageToast::error);
    } else if (picked) {
        // The file as picked decides: the picker re-encodes, so a GIF or BMP
        // would otherwise slip through as a JPEG.
        const std::optional<QString> declared =
            communityCoverMimeType(picked->pickedMimeType, picked->pickedName);
        if (!declared) {
            self->m_ui.toast(QStringLiteral("封面仅支持 JPG、PNG 或 WebP"),
                             CommunityPageToast::error);
        } else {
            // The bytes are the prepared ones and go out under their own type.
            const QString mimeType = picked->mimeType.trimmed().isEmpty()
                                         ? *declared
                                         : picked->mimeType.trimmed().toLower();
            const QString name = communityCoverUploadName(picked->pickedName, mimeType);
            // Awaited here, so m_coverBusy also covers the upload and a second cover can't be
            // started meanwhile.
            co_await runCoverUpload(self, std::move(picked->bytes), name, mimeType);
        }
    }
    if (self) {
        self->m_coverBusy = false;
        emit self->changed();
    }
}

// Uploads the bytes first and then points the community at the new asset. A failure in either step
// ends in the one catch block, so the user sees a single error toast and the shown summary is not
// replaced.
QCoro::Task<> CommunityPageState::runCoverUpload(QPointer<CommunityPageState> self,
                                                 QByteArray bytes, QString name, QString mimeType)
{
    std::optional<CommunitySummary> updated;
    std::exception_ptr failure;
    try {
        // Stops before a pointless upload. The exception is not an ApiException, so errorToast()
        // shows the fallback text.
        if (bytes.isEmpty())
            throw std::runtime_error("empty cover bytes");
        const std::shared_ptr<ImageUploadRepository> uploads =
            self->m_container.read(imageUploadRepositoryProvider);
        QCoro::Task<UploadedImage> uploading = uploads->uploadImage(
            std::move(bytes), std::move(name), std::move(mimeType), QStringLiteral("community_cover"));
        const UploadedImage uploaded = co_await std::move(uploading);
        const QString assetId = uploaded.requireAssetId();
        if (!self)
            co_return;
        // Read again after the upload, not carried over from before it, because a join or refresh
        // may have changed the summary in the meantime.
        const std::optional<CommunitySummary> shown = self->community();
        if (!shown)
            throw std::runtime_error("community gone");
        const std::shared_ptr<CommunityRepository> communities =
            self->m_container.read(communityRepositoryProvider);
        QCoro::Task<CommunitySummary> updating = communities->updateCover(*shown, assetId);
        updated = co_await std::move(updating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (updated) {
        // The returned summary is shown at once through the override, while the invalidated
        // providers give up the old cover wherever else they are used.
        self->m_override = updated;
        self->m_container.invalidate(communityDetailProvider(self->m_communityId));
        self->m_container.invalidate(discoverViewModelProvider);
        self->m_ui.toast(QStringLiteral("社区封面已更新"), CommunityPageToast::success);
    } else {
        self->errorToast(failure, QStringLiteral("社区封面更新失败，请稍后重试"));
    }
}

// --- report and report tasks

QCoro::Task<> CommunityPageState::reportCommunity()
{
    if (!canReport())
        return finished();
    return runReport(this);
}

QCoro::Task<> CommunityPageState::runReport(QPointer<CommunityPageState> self)
{
    // openReport() answers true when a report was filed; on false nothing is shown.
    QCoro::Task<bool> reporting = self->m_ui.openReport(
        QStringLiteral("community"), self->m_communityId, QStringLiteral("举报社区"));
    const bool filed = co_await std::move(reporting);
    if (self && filed)
        self->m_ui.toast(QStringLiteral("举报已提交，平台会尽快处理"), CommunityPageToast::success);
}

QCoro::Task<> CommunityPageState::openReportTasks()
{
    if (!showsReportTasks())
        return finished();
    return runReportTasks(this, AppRoutes::communityReportTasksPath(m_communityId));
}

QCoro::Task<> CommunityPageState::runReportTasks(QPointer<CommunityPageState> self,
                                                 QString location)
{
    // The wait ends when the visited page is left. Report tasks handled there can change which
    // posts are visible, hence the refresh afterwards.
    QCoro::Task<> visiting = self->m_ui.pushAndWait(std::move(location));
    co_await std::move(visiting);
    if (!self)
        co_return;
    QCoro::Task<> refreshing = self->refresh();
    co_await std::move(refreshing);
}

// --- governance

QCoro::Task<> CommunityPageState::moderatePost(qint64 postId)
{
    // Guards each post separately, so different posts can be handled at the same time but one post
    // can't be submitted twice.
    if (m_moderating.contains(postId))
        return finished();
    // Looked up by id in the current list, as the post may have been dropped or reloaded since the
    // page drew its menu.
    const auto it = std::find_if(m_posts.cbegin(), m_posts.cend(),
                                 [postId](const FeedPost &post) { return post.id == postId; });
    if (it == m_posts.cend())
        return finished();
    // The action is worked out from the current summary and viewer, not taken from the page, so a
    // lost right ends here.
    const std::optional<CommunityGovernance> action = governanceFor(*it);
    if (!action)
        return finished();
    m_moderating.insert(postId);
    emit changed();
    return runModerate(this, *it, *action);
}

// Takes the post by value, so reloading m_posts during a dialog or request doesn't affect the one
// being handled.
QCoro::Task<> CommunityPageState::runModerate(QPointer<CommunityPageState> self, FeedPost post,
                                              CommunityGovernance action)
{
    // Copied out first, because post is moved into the chosen coroutine and the id is still needed
    // to clear the mark.
    const qint64 postId = post.id;
    if (action == CommunityGovernance::deleteOwnPost)
        co_await runDelete(self, std::move(post));
    else
        co_await runHold(self, std::move(post));
    if (self) {
        self->m_moderating.remove(postId);
        emit self->changed();
    }
}

QCoro::Task<> CommunityPageState::runDelete(QPointer<CommunityPageState> self, FeedPost post)
{
    // The session at the time of the tap. It is compared after each wait, so that a confirmation
    // given under one identity is not carried out under another.
    const SessionIdentity noted = self->identity();
    QCoro::Task<bool> question =
        self->m_ui.confirmDelete(QStringLiteral("删除这条帖子？"),
                                 QStringLiteral("删除后将不再展示，此操作不提交违规终审。"));
    const bool confirmed = co_await std::move(question);
    if (!confirmed || !self || self->identity() != noted)
        co_return;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ContentOwnerRepository> owner =
            self->m_container.read(contentOwnerRepositoryProvider);
        QCoro::Task<> deleting =
            owner->deleteContent(QStringLiteral("post"), QString::number(post.id));
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the session changed during the request, the outcome is neither shown nor applied to the
    // new one, even when the deletion succeeded.
    if (!self || self->identity() != noted)
        co_return;
    if (failure) {
        self->errorToast(failure, QStringLiteral("删除失败，请稍后重试"));
        co_return;
    }
    // Dropped locally before the refresh, so the post disappears at once and stays hidden even if
    // the reloaded list still has it.
    self->dropPost(post.id);
    self->m_container.invalidate(postDetailProvider(post.id));
    self->m_container.invalidate(communityPostsProvider(self->m_communityId));
    self->m_container.invalidate(discoverViewModelProvider);
    emit self->changed();
    QCoro::Task<> refreshing = self->refresh();
    co_await std::move(refreshing);
}

// Asks for the current moderation capabilities and returns true only when holding is possible now.
// It shows its own toast for an unreadable, disabled or hide-less answer, so callers just stop on
// false. A changed session returns false with no toast.
QCoro::Task<bool> CommunityPageState::confirmCapability(QPointer<CommunityPageState> self,
                                                        SessionIdentity noted)
{
    if (!self)
        co_return false;
    std::optional<CommunityModerationCapabilities> capabilities;
    try {
        // Held while it reads: the provider ends with its last listener.
        const bool existed = self->m_container.exists(communityModerationCapabilitiesProvider);
        ProviderSubscription keep = self->m_container.listen(
            communityModerationCapabilitiesProvider,
            [](const AsyncValue<CommunityModerationCapabilities> &) {},
            [](std::exception_ptr) {});
        // A provider that already existed may hold an older answer, so it is refreshed. One
        // created by the listen above is already reading, and its future is awaited without asking
        // twice.
        SharedTask<CommunityModerationCapabilities> reading =
            existed ? self->m_container.refresh(communityModerationCapabilitiesProvider)
                    : self->m_container.read(communityModerationCapabilitiesProvider.future());
        capabilities = co_await reading;
    } catch (...) {
        capabilities.reset();
    }
    if (!self || self->identity() != noted)
        co_return false;
    if (!capabilities) {
        self->m_ui.toast(QStringLiteral("审核能力未确认，请重试"), CommunityPageToast::error);
        co_return false;
    }
    if (!capabilities->enabled) {
        self->m_ui.toast(QStringLiteral("当前审核暂不可用，请稍后重试"), CommunityPageToast::error);
        co_return false;
    }
    if (!capabilities->canHide) {
        self->m_ui.toast(QStringLiteral("新增隐藏暂未开放，已有案件仍可处理"),
                         CommunityPageToast::plain);
        co_return false;
    }
    co_return true;
}

// Puts another author's post on hold in four steps: confirm the capability, ask for a reason,
// confirm again, submit. The session noted at the start is handed to both checks.
QCoro::Task<> CommunityPageState::runHold(QPointer<CommunityPageState> self, FeedPost post)
{
    const SessionIdentity noted = self->identity();
    self->m_ui.toast(QStringLiteral("正在确认审核能力"), CommunityPageToast::plain);
    QCoro::Task<bool> first = confirmCapability(self, noted);
    if (!(co_await std::move(first)))
        co_return;
    QCoro::Task<std::optional<CommunityModerationReason>> asking = self->m_ui.askHoldReason();
    const std::optional<CommunityModerationReason> reason = co_await std::move(asking);
    if (!reason || !self || self->identity() != noted)
        co_return;
    // Checked a second time because the reason dialog can stay open for long, and the first answer
    // may no longer be true.
    QCoro::Task<bool> again = confirmCapability(self, noted);
    if (!(co_await std::move(again)))
        co_return;

    const QString textKey =
        communityHoldTextKey(self->m_communityId, post.id, reason->code, reason->note);
    // The same post, reason and note reuse the key of an attempt that failed earlier; changing any
    // of them makes a new key. It is stored before sending, so it is there if the request fails.
    QString key = self->m_holdKeys.value(textKey);
    if (key.isEmpty()) {
        key = RequestIds::next();
        self->m_holdKeys.insert(textKey, key);
    }
    std::exception_ptr failure;
    try {
        const std::shared_ptr<CommunityModerationRepository> moderation =
            self->m_container.read(communityModerationRepositoryProvider);
        QCoro::Task<> holding = moderation->hold(self->m_communityId, QStringLiteral("post"),
                                                 post.id, key, reason->code, reason->note);
        co_await std::move(holding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->identity() != noted)
        co_return;
    if (failure) {
        // The key stays: a retry of the same hold must not count twice.
        self->errorToast(failure, QStringLiteral("提交结果未确认，请刷新查看后重试"));
        co_return;
    }
    // The hold is confirmed, so the key is spent; a later identical hold is a new request and gets
    // a new one.
    self->m_holdKeys.remove(textKey);
    self->dropPost(post.id);
    self->m_container.invalidate(communityDetailProvider(self->m_communityId));
    self->m_container.invalidate(communityPostsProvider(self->m_communityId));
    self->m_container.invalidate(postDetailProvider(post.id));
    self->m_container.invalidate(discoverViewModelProvider);
    emit self->changed();
    // The refresh is started before the toast and awaited after it, so the success message doesn't
    // wait for the reload.
    QCoro::Task<> refreshing = self->refresh();
    self->m_ui.toast(QStringLiteral("已临时隐藏并提交平台审核"), CommunityPageToast::success);
    co_await std::move(refreshing);
}

} // namespace orvat
