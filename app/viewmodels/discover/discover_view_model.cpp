/*
 * Holds the content of the discover tab's three sub-tabs and decides which answers may still
 * change it. A public call checks its guards at once, marks the sub-tab busy through publish(),
 * then starts a static coroutine that carries a Request, a snapshot of epoch, session key, token
 * and sequence counters. When the answer lands, isCurrent() compares that snapshot with the
 * members, and the result is built on the state as it is by then. Follow changes and post
 * interactions are numbered as they arrive, so withNewerChanges() can lay the later ones over an
 * answer that was already under way.
 */
#include "discover_view_model.h"

#include "app/api/community/community_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "discover_tab_rules.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

QString firstLoadFailedText()
{
    return QStringLiteral("发现页暂时加载失败");
}

// Used when the sub-tab has loaded before: its old content stays on screen under this notice.
QString refreshFailedText()
{
    return QStringLiteral("刷新失败，当前展示上次内容");
}

QString loadMoreFailedText()
{
    return QStringLiteral("加载更多失败，请稍后重试");
}

QString partialFailureText()
{
    return QStringLiteral("部分社区内容加载失败，可稍后重试");
}

QString membershipFailedText()
{
    return QStringLiteral("社区操作失败，请稍后重试");
}

// Only a read that never reached the service is worth trying again at once.
bool isConnectionFailure(const ApiException &error)
{
    return error.type() == ApiExceptionType::connection ||
           error.type() == ApiExceptionType::timeout;
}

// A blank cursor counts as none, which stops loadMore() even when hasMore is true. For example "
// " gives nothing and " a1 " gives "a1".
std::optional<QString> usableCursor(const std::optional<QString> &cursor)
{
    if (!cursor)
        return std::nullopt;
    const QString trimmed = cursor->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Two layers: the outer optional is copyWith's argument, the inner one is the notice itself, so
// setting a text and clearing it stay distinct.
std::optional<std::optional<QString>> notice(const QString &text)
{
    return std::optional<QString>(text);
}

// `community` in place of the entry with its id, or appended.
void putCommunity(QList<CommunitySummary> &list, const CommunitySummary &community)
{
    for (CommunitySummary &entry : list) {
        if (entry.id == community.id) {
            entry = community;
            return;
        }
    }
    list.append(community);
}

// Returns a copy, so the result stays valid after the state that held the list has been replaced.
std::optional<CommunitySummary> findCommunity(const QList<CommunitySummary> &list, qint64 id)
{
    for (const CommunitySummary &entry : list) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

} // namespace

SessionIdentity discoverSessionKeyOf(Ref &ref)
{
    // Watching instead of reading reruns this provider when the identity changes, and that in turn
    // rebuilds the view model, which watches the key.
    return ref.watch(sessionIdentityProvider);
}

// Runs again whenever something watched here changes, and then starts from nothing: marks, records
// and counters belong to one session key and one pair of repositories.
DiscoverViewState DiscoverViewModel::build()
{
    // Requests begun under the previous build carry the old epoch and fail sameSession() from here
    // on.
    ++m_epoch;
    // Raising the epoch on disposal as well cuts off running requests before a next build happens,
    // or when none does.
    ref().onDispose([this] { ++m_epoch; });
    // The values of these two watches are unused; they are here for the dependency, so that a
    // replaced repository rebuilds the state.
    ref().watch(feedRepositoryProvider);
    ref().watch(communityRepositoryProvider);
    m_key = ref().watch(discoverSessionKeyProvider);
    // m_nextToken is deliberately absent from these resets: it keeps counting, so a token from
    // before the rebuild cannot equal one handed out after it.
    m_tokens.clear();
    m_stale.clear();
    m_interactions.clear();
    m_interactionSequence = 0;
    m_follows.clear();
    m_followSequence = 0;
    // Each publication is one change of the coordinator, so every call here
    // is a new event (a rebuilt coordinator carries none).
    ref().listen(
        creatorFollowCoordinatorProvider,
        [this](const CreatorFollowCoordinatorState *, const CreatorFollowCoordinatorState &next) {
            if (next.event)
                onFollowEvent(*next.event);
        });
    return DiscoverViewState();
}

// An already finished task. It lets the public methods stay ordinary functions whose guards and
// first publication run during the call, and still return something to await.
QCoro::Task<> DiscoverViewModel::nothing()
{
    co_return;
}

// Taking a new token is what cancels older work: if tab 1 had token 4 and this hands out 5, the
// answer to 4 is dropped when it lands. The two sequence numbers record which local changes the
// coming answer may already contain.
DiscoverViewModel::Request DiscoverViewModel::begin(int tab)
{
    // Counting up first makes 1 the lowest token, so the 0 that m_tokens yields for a tab without
    // a request matches no real one.
    const quint64 token = ++m_nextToken;
    m_tokens.insert(tab, token);
    return Request{lifetime(), m_epoch, m_key, tab, token, m_interactionSequence, m_followSequence};
}

bool DiscoverViewModel::sameSession(const DiscoverViewModel *self, const NotifierLifetime &alive,
                                    quint64 epoch, const SessionIdentity &key)
{
    // `alive` has to be tested first, because the rest dereferences `self`. The key is read from
    // the provider, not from m_key, which notices a new session even before build() has run again.
    return alive && epoch == self->m_epoch &&
           self->ref().read(discoverSessionKeyProvider) == key;
}

// Adds the token to the session test: of several requests for one sub-tab only the last begun
// passes, while requests for different sub-tabs leave each other alone.
bool DiscoverViewModel::isCurrent(const Request &request) const
{
    return request.alive && request.epoch == m_epoch &&
           m_tokens.value(request.tab) == request.token &&
           sameSession(this, request.alive, request.epoch, request.key);
}

void DiscoverViewModel::publish(int tab, const DiscoverTabState &state)
{
    // Starts from the state of this moment, so the selection and the other sub-tabs keep whatever
    // changed meanwhile.
    setState(this->state().withTab(tab, state));
}

QCoro::Task<> DiscoverViewModel::ensureInitialLoad()
{
    if (isDisposed())
        return nothing();
    const DiscoverViewState &view = state();
    const DiscoverTabState &tab = view.currentTab();
    if (tab.hasLoaded || tab.isLoading || tab.message)
        return nothing();
    // Not a refresh, so the empty sub-tab shows its loading state and a lost connection gets one
    // immediate second attempt.
    return load(view.selectedTab, false, false);
}

QCoro::Task<> DiscoverViewModel::selectTab(int tab)
{
    if (tab < 0 || tab >= kDiscoverTabCount || isDisposed())
        return nothing();
    // Choosing the selected sub-tab again does something only after a follow change: loaded
    // content marked stale is reloaded, otherwise the call ends here.
    if (tab == state().selectedTab) {
        if (m_stale.contains(tab) && state().tab(tab).hasLoaded)
            return load(tab, true, false);
        return nothing();
    }
    // The selection is published before any load starts, so the switch is visible at once with
    // whatever the sub-tab already holds.
    DiscoverViewState next = state();
    next.selectedTab = tab;
    setState(std::move(next));
    const DiscoverTabState &shown = state().tab(tab);
    // Unlike ensureInitialLoad() this ignores a notice: coming back to a sub-tab whose first load
    // failed tries it again.
    if (!shown.hasLoaded && !shown.isLoading)
        return load(tab, false, false);
    if (shown.hasLoaded && m_stale.contains(tab) && !shown.isLoading)
        return load(tab, true, false);
    return nothing();
}

QCoro::Task<> DiscoverViewModel::refresh(bool background, StoredCopies stored)
{
    // A background reload does not set isRefreshing, so it does not block a later pull by the
    // user; that pull supersedes it.
    if (isDisposed() || state().currentTab().isRefreshing)
        return nothing();
    return load(state().selectedTab, true, background, stored);
}

QCoro::Task<> DiscoverViewModel::load(int tab, bool refresh, bool background, StoredCopies stored)
{
    // Between a change of session and the rebuild m_key is still the old one. Nothing is started
    // then, since build() would discard it anyway.
    if (isDisposed() || ref().read(discoverSessionKeyProvider) != m_key)
        return nothing();
    const Request request = begin(tab);
    const DiscoverTabState &current = state().tab(tab);
    // A sub-tab without content shows loading, one with content shows refreshing unless the reload
    // is in the background. isLoadingMore is reset because begin() has just superseded any running
    // next page, whose dropped answer will not reset it.
    publish(tab, current.copyWith({.isLoading = !current.hasLoaded,
                                   .isRefreshing = refresh && !background,
                                   .isLoadingMore = false,
                                   .message = DiscoverTabState::cleared()}));
    // The loaders take the request by value: the coroutine keeps its own copy across suspension,
    // whereas the local one ends with this call.
    if (tab == kDiscoverCommunitiesTab)
        return loadCommunities(this, request, refresh);
    return loadFeed(this, request, refresh, stored);
}

QCoro::Task<CursorPage<FeedPost>> DiscoverViewModel::fetchFeed(DiscoverViewModel *self, int tab,
                                                               std::optional<QString> cursor,
                                                               StoredCopies stored)
{
    // Held in the coroutine's frame, this pointer keeps the repository in existence until the
    // answer is there, even if the provider is rebuilt meanwhile.
    const std::shared_ptr<FeedRepository> feeds = self->ref().read(feedRepositoryProvider);
    PostInteractionCoordinator &overlay =
        self->ref().read(postInteractionCoordinatorProvider.notifier());
    QCoro::Task<CursorPage<FeedPost>> fetch = tab == kDiscoverFollowingTab
                                                  ? feeds->fetchFollowing(cursor, stored)
                                                  : feeds->fetchDiscovery(cursor, stored);
    // First and later pages both pass through the interaction coordinator here before they reach
    // the state.
    co_return co_await overlay.load(std::move(fetch), postsOfPage);
}

QCoro::Task<std::optional<CursorPage<FeedPost>>>
DiscoverViewModel::readFirstFeedPage(DiscoverViewModel *self, Request request, bool retry,
                                     StoredCopies stored)
{
    for (int attempt = 0;; ++attempt) {
        bool again = false;
        try {
            co_return co_await fetchFeed(self, request.tab, std::nullopt, stored);
        } catch (const ApiException &error) {
            // Allows two attempts at most: a time-out at attempt 0 goes round again, the same
            // error at attempt 1 leaves `again` false and ends with no page.
            again = retry && attempt == 0 && isConnectionFailure(error);
        } catch (...) {
            // No page is the failure: the caller shows its failure text.
        }
        // The request is checked before the second attempt, so no read is spent on an answer that
        // would be dropped.
        if (!again || !self->isCurrent(request))
            co_return std::nullopt;
    }
}

QCoro::Task<> DiscoverViewModel::loadFeed(DiscoverViewModel *self, Request request, bool refresh,
                                          StoredCopies stored)
{
    // Only a load that is not a refresh is retried at once.
    const std::optional<CursorPage<FeedPost>> page =
        co_await readFirstFeedPage(self, request, !refresh, stored);
    if (!self->isCurrent(request))
        co_return;
    const DiscoverTabState &current = self->state().tab(request.tab);
    if (!page) {
        // Posts, cursor and any stale mark are left as they were, so choosing a stale sub-tab
        // again makes another attempt.
        self->publish(
            request.tab,
            current.copyWith({.isLoading = false,
                              .isRefreshing = false,
                              .message = notice(current.hasLoaded ? refreshFailedText()
                                                                  : firstLoadFailedText())}));
        co_return;
    }
    // The service may have read this page before a like or follow made during the request, so such
    // changes are applied again on top.
    const QList<FeedPost> posts =
        self->withNewerChanges(appendUnlisted<FeedPost>({}, page->items), request);
    // The first page replaces the list and restarts paging from its own cursor: after three pages,
    // a refresh leaves the user with page one.
    self->publish(request.tab, current.copyWith({.posts = posts,
                                                 .communities = QList<CommunitySummary>(),
                                                 .joinedCommunities = QList<CommunitySummary>(),
                                                 .nextCursor = usableCursor(page->nextCursor),
                                                 .hasMore = page->hasMore,
                                                 .hasLoaded = true,
                                                 .isLoading = false,
                                                 .isRefreshing = false,
                                                 .isLoadingMore = false,
                                                 .message = DiscoverTabState::cleared()}));
    self->m_stale.remove(request.tab);
}

// Works like readFirstFeedPage(), with at most two attempts. Turning every exception into an empty
// result lets loadCommunities() await both reads in turn without the failure of one abandoning the
// other.
QCoro::Task<std::optional<CursorPage<CommunitySummary>>>
DiscoverViewModel::readCommunityList(DiscoverViewModel *self, Request request, CommunityList list,
                                     bool retry)
{
    const std::shared_ptr<CommunityRepository> communities =
        self->ref().read(communityRepositoryProvider);
    for (int attempt = 0;; ++attempt) {
        bool again = false;
        try {
            if (list == CommunityList::joined)
                co_return co_await communities->fetchMyCommunities(QStringLiteral("joined"));
            co_return co_await communities->fetchCommunities();
        } catch (const ApiException &error) {
            again = retry && attempt == 0 && isConnectionFailure(error);
        } catch (...) {
            // No list is the failure: the caller shows its failure text.
        }
        if (!again || !self->isCurrent(request))
            co_return std::nullopt;
    }
}

QCoro::Task<> DiscoverViewModel::loadCommunities(DiscoverViewModel *self, Request request,
                                                 bool refresh)
{
    // Both reads start here and run side by side.
    QCoro::Task<std::optional<CursorPage<CommunitySummary>>> allRead =
        readCommunityList(self, request, CommunityList::all, !refresh);
    QCoro::Task<std::optional<CursorPage<CommunitySummary>>> joinedRead =
        readCommunityList(self, request, CommunityList::joined, !refresh);
    // Awaiting in sequence costs no extra time, as both are already running: reads of 300 ms and
    // 500 ms are done after about 500 ms.
    const std::optional<CursorPage<CommunitySummary>> all = co_await std::move(allRead);
    const std::optional<CursorPage<CommunitySummary>> joined = co_await std::move(joinedRead);
    if (!self->isCurrent(request))
        co_return;
    // Copied after both waits, so pending ids and membership changes that arrived meanwhile are
    // carried over.
    DiscoverTabState next = self->state().tab(request.tab);
    // Each list is replaced only by its own successful read. If just the joined list arrives, the
    // general list keeps its old entries and cursor, and the partial failure notice is shown.
    if (joined)
        next.joinedCommunities = appendUnlisted<CommunitySummary>({}, joined->items);
    if (all) {
        next.communities = appendUnlisted<CommunitySummary>({}, all->items);
        next.nextCursor = usableCursor(all->nextCursor);
        next.hasMore = all->hasMore;
    }
    if (!all && !joined) {
        next.message = next.hasLoaded ? refreshFailedText() : firstLoadFailedText();
    } else {
        // One list is enough to count as loaded, so ensureInitialLoad() will not start again; the
        // missing half is left to a refresh.
        next.hasLoaded = true;
        next.message = all && joined ? std::nullopt : std::optional<QString>(partialFailureText());
        self->m_stale.remove(request.tab);
    }
    next.isLoading = false;
    next.isRefreshing = false;
    self->publish(request.tab, next);
}

QCoro::Task<> DiscoverViewModel::loadMore()
{
    if (isDisposed() || ref().read(discoverSessionKeyProvider) != m_key)
        return nothing();
    const int tab = state().selectedTab;
    // A copy, not a reference: publish() below replaces the state, and the cursor is still read
    // from here afterwards.
    const DiscoverTabState current = state().tab(tab);
    // Paging needs loaded content, no other request in progress, and both hasMore and a cursor. A
    // notice does not block it, so a failed page can be asked for again.
    if (!current.hasLoaded || current.isLoading || current.isRefreshing || current.isLoadingMore ||
        !current.hasMore || !current.nextCursor)
        return nothing();
    const Request request = begin(tab);
    publish(tab, current.copyWith({.isLoadingMore = true, .message = DiscoverTabState::cleared()}));
    return loadNextPage(this, request, *current.nextCursor);
}

QCoro::Task<> DiscoverViewModel::loadNextPage(DiscoverViewModel *self, Request request,
                                              QString cursor)
{
    // At most one of the two is filled, depending on the sub-tab; both empty means the read
    // failed.
    std::optional<CursorPage<FeedPost>> posts;
    std::optional<CursorPage<CommunitySummary>> communities;
    try {
        if (request.tab == kDiscoverCommunitiesTab) {
            const std::shared_ptr<CommunityRepository> repository =
                self->ref().read(communityRepositoryProvider);
            communities = co_await repository->fetchCommunities(std::nullopt, cursor);
        } else {
            posts = co_await fetchFeed(self, request.tab, cursor, StoredCopies::Serve);
        }
    } catch (...) {
        // No page is the failure: the text below says so.
    }
    if (!self->isCurrent(request))
        co_return;
    DiscoverTabState next = self->state().tab(request.tab);
    next.isLoadingMore = false;
    if (posts) {
        // Posts already in the list received each change when it happened; only the new page has
        // to catch up, and that is done before it is appended.
        next.posts = appendUnlisted(next.posts, self->withNewerChanges(posts->items, request));
        next.nextCursor = usableCursor(posts->nextCursor);
        next.hasMore = posts->hasMore;
    } else if (communities) {
        next.communities = appendUnlisted(next.communities, communities->items);
        next.nextCursor = usableCursor(communities->nextCursor);
        next.hasMore = communities->hasMore;
    } else {
        // Cursor and hasMore stay untouched, so the next call asks for the same page.
        next.message = loadMoreFailedText();
        self->publish(request.tab, next);
        co_return;
    }
    self->publish(request.tab, next);
    self->m_stale.remove(request.tab);
}

QList<FeedPost> DiscoverViewModel::withNewerChanges(QList<FeedPost> posts,
                                                    const Request &request) const
{
    // Comparing the counters first skips the scan when nothing happened. With interactionsSeen at
    // 3, a record numbered 5 overrides the answer, while one numbered 2 was made before the
    // request and the answer wins.
    if (m_interactionSequence > request.interactionsSeen) {
        for (qsizetype i = 0; i < posts.size(); ++i) {
            const auto recorded = m_interactions.constFind(posts.at(i).id);
            if (recorded != m_interactions.cend() && recorded->sequence > request.interactionsSeen)
                posts[i] = withInteractionsOf(posts.at(i), recorded->post);
        }
    }
    if (m_followSequence > request.followsSeen) {
        const auto changeOf = [this, &request](const FeedPost &post) -> const FollowRecord * {
            if (!post.creatorId)
                return nullptr;
            // The returned pointer leads into m_follows, which must therefore not be modified
            // while the loop below uses it.
            const auto found = m_follows.constFind(*post.creatorId);
            if (found == m_follows.cend() || found->sequence <= request.followsSeen)
                return nullptr;
            return &*found;
        };
        // A follow change during the request: the answer may predate it.
        QList<FeedPost> kept;
        kept.reserve(posts.size());
        for (const FeedPost &post : std::as_const(posts)) {
            // There are three outcomes: no newer change keeps the post as it is, a change
            // elsewhere or a new follow updates its flag, and an unfollowed creator's post is left
            // out of the following feed.
            const FollowRecord *change = changeOf(post);
            if (!change) {
                kept.append(post);
            } else if (change->isFollowing || request.tab != kDiscoverFollowingTab) {
                kept.append(post.copyWith({.isFollowing = change->isFollowing}));
            }
        }
        posts = std::move(kept);
    }
    return posts;
}

void DiscoverViewModel::syncPostInteractions(const FeedPost &post)
{
    if (isDisposed())
        return;
    ref().read(postInteractionCoordinatorProvider.notifier()).refreshed(post);
    // The record serves requests still in flight, the setState() below serves pages already shown;
    // both are needed. A later record for the same post replaces the earlier one.
    m_interactions.insert(post.id, Recorded{post, ++m_interactionSequence});
    setState(applyPostInteractions(state(), post));
}

void DiscoverViewModel::onFollowEvent(const CreatorFollowEvent &event)
{
    // An event that belongs to another session must not alter this one's posts.
    if (isDisposed() || event.identity != m_key)
        return;
    m_follows.insert(event.creatorId, FollowRecord{event.isFollowing, ++m_followSequence});
    setState(applyFollowChange(state(), event.creatorId, event.isFollowing));
    if (!state().tab(kDiscoverFollowingTab).hasLoaded)
        return;
    // Marked before the reload starts, so a reload that fails leaves the mark and the sub-tab is
    // tried again when chosen.
    m_stale.insert(kDiscoverFollowingTab);
    if (state().selectedTab == kDiscoverFollowingTab)
        spawn(load(kDiscoverFollowingTab, true, false),
              QStringLiteral("discover.following.reload"));
}

QCoro::Task<> DiscoverViewModel::toggleCommunityMembership(qint64 communityId)
{
    if (isDisposed() || ref().read(discoverSessionKeyProvider) != m_key)
        return nothing();
    const DiscoverTabState current = state().tab(kDiscoverCommunitiesTab);
    if (current.pendingCommunityIds.contains(communityId))
        return nothing();
    // The joined list is asked first, so its entry decides between joining and leaving if the two
    // lists disagree, as they can after a partial failure.
    std::optional<CommunitySummary> community =
        findCommunity(current.joinedCommunities, communityId);
    if (!community)
        community = findCommunity(current.communities, communityId);
    if (!community)
        return nothing();
    QSet<qint64> pending = current.pendingCommunityIds;
    pending.insert(communityId);
    publish(kDiscoverCommunitiesTab, current.copyWith({.message = DiscoverTabState::cleared(),
                                                       .pendingCommunityIds = pending}));
    // Passes epoch and key but no token: a refresh of the sub-tab begun meanwhile must not discard
    // the outcome of joining or leaving.
    return changeMembership(this, lifetime(), m_epoch, m_key, *community);
}

QCoro::Task<> DiscoverViewModel::changeMembership(DiscoverViewModel *self, NotifierLifetime alive,
                                                  quint64 epoch, SessionIdentity key,
                                                  CommunitySummary community)
{
    const std::shared_ptr<CommunityRepository> repository =
        self->ref().read(communityRepositoryProvider);
    const CommunityMembershipChange change = community.viewer.isJoined
                                                 ? CommunityMembershipChange::leave
                                                 : CommunityMembershipChange::join;
    std::optional<CommunitySummary> changed;
    try {
        changed = co_await repository->setMembership(community, change);
    } catch (...) {
        // No answer is the failure: the text below says so.
    }
    if (!sameSession(self, alive, epoch, key))
        co_return;
    // Taken afresh after the wait, because the lists may have been reloaded since the user tapped.
    DiscoverTabState next = self->state().tab(kDiscoverCommunitiesTab);
    // Removed on success and failure alike; an id left behind would make
    // toggleCommunityMembership() ignore that community from then on.
    next.pendingCommunityIds.remove(community.id);
    if (!changed) {
        next.message = membershipFailedText();
    } else {
        // The service's answer, not the requested direction, decides the result: the general list
        // takes the new entry either way, the joined list gains or loses it by isJoined.
        putCommunity(next.communities, *changed);
        if (changed->viewer.isJoined)
            putCommunity(next.joinedCommunities, *changed);
        else
            next.joinedCommunities.removeIf(
                [id = changed->id](const CommunitySummary &entry) { return entry.id == id; });
    }
    self->publish(kDiscoverCommunitiesTab, next);
}

} // namespace orvat
