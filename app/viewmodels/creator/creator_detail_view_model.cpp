/*
 * Loads one creator's homepage, pages its two post lists and switches the follow, all through one
 * published state value. build() captures the session check, the identity and the repositories,
 * starts listening for follow changes and hands over to load(), which gathers the detail and both
 * first pages. Refresh, paging and the follow switch test their guards and mark themselves as
 * running before a static coroutine does the waiting; that coroutine looks at its lifetime token
 * after the await and before it touches the view model. The generation ties an answer to the build
 * it was asked for.
 */
#include "creator_detail_view_model.h"

#include "app/api/client/session_read_scope.h"
#include "app/api/community/community_repository.h"
#include "app/api/creator/creator_repository_provider.h"
#include "app/api/creator/network_creator_repository.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "app/viewmodels/mine/mine_view_model.h"

#include <algorithm>

namespace orvat {

namespace {

// The task handed back when a guard turns an action away: it finishes without waiting, so the
// caller can await it like a real one.
QCoro::Task<> nothing()
{
    co_return;
}

// The mine tab counts follows and joined communities.
void refreshMineCounts(ProviderContainer &container)
{
    container.invalidate(mineViewModelProvider);
}

// Keeps a count worked out here between 0 and kMaxDerivedFollowerCount: an unfollow at a stale
// count of 0 gives -1, which becomes 0.
qint64 clampedCount(qint64 count)
{
    return std::clamp<qint64>(count, 0, kMaxDerivedFollowerCount);
}

} // namespace

// load() takes the first community page for this id and loadMore() asks again for the later ones,
// so the choice must be the same both times or a cursor would go to another community.
std::optional<qint64> CreatorDetailViewState::communityId() const
{
    if (detail.entryCommunity)
        return detail.entryCommunity->id;
    if (!detail.communities.isEmpty())
        return detail.communities.first().id;
    return std::nullopt;
}

QCoro::Task<CreatorDetail> loadCreatorPublicDetail(Ref ref, qint64 creatorId)
{
    // The scope is tested on both sides of the read: before it, so that no request starts for an
    // ended session, and after it, so that a detail arriving too late is dropped instead of kept.
    const SessionReadScope scope = watchSessionReadScope(ref);
    if (!scope.isCurrent())
        throw NetworkCreatorRepository::sessionEnded();
    const std::shared_ptr<CreatorRepository> creators = ref.watch(creatorRepositoryProvider);
    auto reading = creators->fetchCreator(creatorId);
    CreatorDetail detail = co_await std::move(reading);
    if (!scope.isCurrent())
        throw NetworkCreatorRepository::sessionEnded();
    co_return detail;
}

CreatorDetailViewModel::CreatorDetailViewModel(qint64 creatorId)
    : m_creatorId(creatorId)
{}

QCoro::Task<CreatorDetailViewState> CreatorDetailViewModel::build()
{
    // A new number for this build. Pages asked for under an earlier one, and an earlier load()
    // still running, find it changed and leave the merged lists alone.
    const quint64 generation = ++m_generation;
    Ref build = ref();
    m_readCheck = watchSessionReadScope(build).isCurrent;
    // build() is not a coroutine, so an ended session throws straight out of it here and not
    // through the returned task.
    checkRead(ref());
    // The copy is what follow events and late answers are compared with.
    m_identity = ref().watch(sessionIdentityProvider);
    // From here on only events that arrive during or after this build are folded into it.
    m_lastFollowEvent.reset();
    m_creators = ref().watch(creatorRepositoryProvider);
    m_communities = ref().watch(communityRepositoryProvider);
    // Listening starts before load() does, so a follow switched while the pages are being read is
    // caught.
    ref().listen(
        creatorFollowCoordinatorProvider,
        [this](const CreatorFollowCoordinatorState *, const CreatorFollowCoordinatorState &next) {
            if (next.event)
                onFollowEvent(*next.event);
        });
    return load(this, ref(), generation);
}

// Run after the awaits in load(). It throws unless the ref is mounted and the session captured by
// build() is still current; a check that was never set counts as ended.
void CreatorDetailViewModel::checkRead(const Ref &ref) const
{
    if (!ref.mounted() || !m_readCheck || !m_readCheck())
        throw NetworkCreatorRepository::sessionEnded();
}

// `ownerId` is the creator's id for the posts list and the community's id for the other; no cursor
// asks for the first page. First and later pages both pass through the interaction coordinator, so
// they are treated alike.
QCoro::Task<CursorPage<FeedPost>>
CreatorDetailViewModel::fetchPage(List list, qint64 ownerId, std::optional<QString> cursor)
{
    PostInteractionCoordinator &overlay = ref().read(postInteractionCoordinatorProvider.notifier());
    if (list == List::posts)
        return overlay.load(m_creators->fetchCreatorPosts(ownerId, std::move(cursor)),
                            &postsOfPage);
    return overlay.load(m_communities->fetchCommunityPosts(ownerId, std::move(cursor)),
                        &postsOfPage);
}

// The reads run one after the other because the community's id is known only once the detail is
// in. Everything is gathered in a local state first; a failed read or check leaves through the
// task with the merged lists untouched.
QCoro::Task<CreatorDetailViewState> CreatorDetailViewModel::load(CreatorDetailViewModel *self,
                                                                 Ref ref, quint64 generation)
{
    // This is the kept detail, so one already loaded is reused. To force a new read its provider
    // must be invalidated first, as runRefresh() and runEnter() do.
    const SharedTask<CreatorDetail> detailLoad =
        ref.watch(creatorPublicDetailProvider(self->m_creatorId).future());
    CreatorDetailViewState state;
    state.detail = co_await detailLoad;
    self->checkRead(ref);

    auto postsLoad = self->fetchPage(List::posts, self->m_creatorId, std::nullopt);
    const CursorPage<FeedPost> posts = co_await std::move(postsLoad);
    self->checkRead(ref);

    // Stays without posts when the creator has no community; loadMore() then stops for lack of an
    // owner id.
    CursorPage<FeedPost> communityPosts;
    if (const std::optional<qint64> communityId = state.communityId()) {
        auto communityLoad = self->fetchPage(List::community, *communityId, std::nullopt);
        communityPosts = co_await std::move(communityLoad);
        self->checkRead(ref);
    }

    // While there was no value yet, onFollowEvent() could only store the event. Without this step
    // the homepage would open with the follow flag the detail was read with.
    if (self->m_lastFollowEvent)
        state.detail.summary =
            applyCreatorFollowEvent(state.detail.summary, *self->m_lastFollowEvent, self->m_identity);
    // A newer build owns the merged lists by now, and resetting them here would replace its posts.
    if (generation != self->m_generation)
        co_return state;
    // The state takes its lists from the merges and not from the pages, so later pages extend the
    // same items.
    self->m_posts.reset(posts.items);
    self->m_communityPosts.reset(communityPosts.items);
    state.posts = self->m_posts.items();
    state.nextPostsCursor = posts.nextCursor;
    state.hasMorePosts = posts.hasMore;
    state.communityPosts = self->m_communityPosts.items();
    state.nextCommunityPostsCursor = communityPosts.nextCursor;
    state.hasMoreCommunityPosts = communityPosts.hasMore;
    co_return state;
}

// Hands out a copy to change and give back through setValue(). After an await it has to be taken
// anew, or what changed in the meantime would be overwritten.
std::optional<CreatorDetailViewState> CreatorDetailViewModel::currentValue() const
{
    if (const CreatorDetailViewState *value = state().valueOrNull())
        return *value;
    return std::nullopt;
}

void CreatorDetailViewModel::onFollowEvent(const CreatorFollowEvent &event)
{
    if (event.identity != m_identity || event.creatorId != m_creatorId)
        return;
    // Stored before the value is looked at, because load() needs it exactly when there is no value
    // yet.
    m_lastFollowEvent = event;
    std::optional<CreatorDetailViewState> current = currentValue();
    if (!current)
        return;
    current->detail.summary = applyCreatorFollowEvent(current->detail.summary, event, m_identity);
    setValue(std::move(*current));
}

QCoro::Task<> CreatorDetailViewModel::refresh()
{
    if (isDisposed() || m_refreshing || state().isLoading())
        return nothing();
    // Set before the coroutine starts. It also holds off loadMore(), whose page would belong to
    // the list being replaced.
    m_refreshing = true;
    return runRefresh(this, lifetime(), m_identity, currentValue());
}

// `previous` carries the homepage shown when the refresh began, so that a failed reload can put it
// back.
QCoro::Task<> CreatorDetailViewModel::runRefresh(CreatorDetailViewModel *self,
                                                 NotifierLifetime alive, SessionIdentity identity,
                                                 std::optional<CreatorDetailViewState> previous)
{
    ProviderContainer &container = self->ref().container();
    std::exception_ptr failure;
    try {
        // load() watches this provider, so invalidating it makes the homepage build again too; the
        // future read next stands for that build.
        container.invalidate(creatorPublicDetailProvider(self->m_creatorId));
        const SharedTask<CreatorDetailViewState> reload =
            container.read(creatorDetailViewModelProvider(self->m_creatorId).future());
        co_await reload;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Cleared before the outcome is looked at, so a failed refresh does not block the next one.
    self->m_refreshing = false;
    if (!failure)
        co_return;
    // Put back only for the account it was loaded for; after a switch the former account's
    // homepage must not reappear.
    if (previous && container.read(sessionIdentityProvider) == identity) {
        // The copy may date from the middle of a load-more whose answer is dropped because the
        // generation moved on. A flag left true would block that list from then on.
        previous->loadingMorePosts = false;
        previous->loadingMoreCommunityPosts = false;
        self->setValue(std::move(*previous));
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> CreatorDetailViewModel::loadMorePosts()
{
    return loadMore(List::posts);
}

QCoro::Task<> CreatorDetailViewModel::loadMoreCommunityPosts()
{
    return loadMore(List::community);
}

QCoro::Task<> CreatorDetailViewModel::loadMore(List list)
{
    if (isDisposed() || m_refreshing || state().isLoading())
        return nothing();
    std::optional<CreatorDetailViewState> current = currentValue();
    if (!current)
        return nothing();
    const bool posts = list == List::posts;
    const bool loading = posts ? current->loadingMorePosts : current->loadingMoreCommunityPosts;
    const bool hasMore = posts ? current->hasMorePosts : current->hasMoreCommunityPosts;
    const std::optional<QString> &cursor =
        posts ? current->nextPostsCursor : current->nextCommunityPostsCursor;
    const std::optional<qint64> ownerId = posts ? m_creatorId : current->communityId();
    // The loading flag keeps two requests from using the same cursor; a list at its end, without a
    // cursor or without an owner has nothing to ask for.
    if (loading || !hasMore || !cursor || !ownerId)
        return nothing();
    // Copied out because `cursor` refers into `current`, which is moved from below.
    const QString from = *cursor;
    if (posts) {
        current->loadingMorePosts = true;
        current->postsLoadError = false;
    } else {
        current->loadingMoreCommunityPosts = true;
        current->communityLoadError = false;
    }
    // Published before the request starts, so a second call already finds the flag set.
    setValue(std::move(*current));
    return runLoadMore(this, lifetime(), list, m_generation, m_identity, *ownerId, from);
}

QCoro::Task<> CreatorDetailViewModel::runLoadMore(CreatorDetailViewModel *self,
                                                  NotifierLifetime alive, List list,
                                                  quint64 generation, SessionIdentity identity,
                                                  qint64 ownerId, QString cursor)
{
    std::optional<CursorPage<FeedPost>> page;
    try {
        auto fetching = self->fetchPage(list, ownerId, cursor);
        page = co_await std::move(fetching);
    } catch (...) {
        // No page is the failure: the list's error flag below says so.
    }
    // A page for an earlier build or another account belongs to a list no longer shown and is
    // dropped whole. `alive` comes first because the other tests read through self.
    if (!alive || generation != self->m_generation ||
        self->ref().read(sessionIdentityProvider) != identity)
        co_return;
    std::optional<CreatorDetailViewState> current = self->currentValue();
    if (!current)
        co_return;
    const bool posts = list == List::posts;
    // The cursor and the has-more flag stay as they were, so the next call asks for the same page
    // again.
    if (!page) {
        (posts ? current->loadingMorePosts : current->loadingMoreCommunityPosts) = false;
        (posts ? current->postsLoadError : current->communityLoadError) = true;
        self->setValue(std::move(*current));
        co_return;
    }
    // Pages may overlap: posts 1, 2, 3 merged with a page of 3, 4 give 1, 2, 3, 4, with the newer
    // copy of 3.
    FeedPostMerge &merged = posts ? self->m_posts : self->m_communityPosts;
    merged.merge(page->items);
    if (posts) {
        current->posts = merged.items();
        current->nextPostsCursor = page->nextCursor;
        current->hasMorePosts = page->hasMore;
        current->loadingMorePosts = false;
    } else {
        current->communityPosts = merged.items();
        current->nextCommunityPostsCursor = page->nextCursor;
        current->hasMoreCommunityPosts = page->hasMore;
        current->loadingMoreCommunityPosts = false;
    }
    self->setValue(std::move(*current));
}

QCoro::Task<> CreatorDetailViewModel::toggleFollow()
{
    if (isDisposed())
        return nothing();
    std::optional<CreatorDetailViewState> current = currentValue();
    if (!current || current->followSubmitting)
        return nothing();
    const CreatorSummary before = current->detail.summary;
    const bool target = !before.isFollowing;
    // Following at 10 shows 11 at once, unfollowing shows 9.
    const qint64 optimistic = clampedCount(before.followerCount + (target ? 1 : -1));
    current->detail.summary =
        before.copyWith({.followerCount = optimistic, .isFollowing = target});
    current->followSubmitting = true;
    setValue(std::move(*current));
    return runToggle(this, lifetime(), m_identity, before, target, optimistic);
}

QCoro::Task<> CreatorDetailViewModel::runToggle(CreatorDetailViewModel *self,
                                                NotifierLifetime alive, SessionIdentity identity,
                                                CreatorSummary before, bool target,
                                                qint64 optimisticCount)
{
    std::optional<CreatorFollowMutationResult> result;
    std::exception_ptr failure;
    try {
        auto switching = self->m_creators->setFollowing(before, target);
        result = co_await std::move(switching);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the homepage gone or the account switched nothing is written or published, yet a
    // failure still reaches whoever awaits the toggle.
    if (!alive || self->ref().read(sessionIdentityProvider) != identity) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    std::optional<CreatorDetailViewState> current = self->currentValue();
    if (failure) {
        if (current) {
            current->detail.summary = before;
            current->followSubmitting = false;
            self->setValue(std::move(*current));
        }
        std::rethrow_exception(failure);
    }
    // If the service reports no change, the count from before the tap stands: 10 shown as 11 goes
    // back to 10, otherwise 11 stays. The flag is the service's own in both cases.
    const qint64 count = result->changed ? optimisticCount : before.followerCount;
    const bool following = result->isFollowing;
    if (current) {
        current->detail.summary =
            current->detail.summary.copyWith({.followerCount = count, .isFollowing = following});
        current->followSubmitting = false;
        self->setValue(std::move(*current));
    }
    // Tells the rest of the app the confirmed result, even when no value is held here. The
    // identity lets listeners ignore it for another account.
    self->ref()
        .read(creatorFollowCoordinatorProvider.notifier())
        .publish(self->m_creatorId, identity, following, count);
    refreshMineCounts(self->ref().container());
}

QCoro::Task<EntryCommunity> CreatorDetailViewModel::enterCommunity()
{
    return runEnter(this, lifetime(), m_creatorId);
}

QCoro::Task<EntryCommunity> CreatorDetailViewModel::runEnter(CreatorDetailViewModel *self,
                                                             NotifierLifetime alive,
                                                             qint64 creatorId)
{
    if (!alive)
        throw NetworkCreatorRepository::sessionEnded();
    // This copy of the pointer keeps the repository alive during the request, even if a rebuild
    // replaces the member.
    const std::shared_ptr<CreatorRepository> creators = self->m_creators;
    auto entering = creators->enterEntryCommunity(creatorId);
    EntryCommunity entered = co_await std::move(entering);
    // The community is joined whether or not the homepage is still there, so the result is
    // returned either way; only the reloads need the view model.
    if (alive) {
        ProviderContainer &container = self->ref().container();
        container.invalidate(discoverViewModelProvider);
        refreshMineCounts(container);
        // The kept detail still says "not joined": read it again with the homepage.
        container.invalidate(creatorPublicDetailProvider(creatorId));
        container.invalidate(creatorDetailViewModelProvider(creatorId));
    }
    co_return entered;
}

} // namespace orvat
