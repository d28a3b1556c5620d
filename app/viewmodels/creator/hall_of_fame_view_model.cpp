/*
 * Keeps the creator lists of the category tabs in a cache by query key and publishes one of them
 * at a time. build() reads the first list; afterwards load() reads a list from its start and
 * loadMore() extends it, both storing the result through write() before it is shown. A token per
 * key and the generation decide whether a late answer still counts. Follow changes, tapped here or
 * published elsewhere, go into all cached lists and over pages that were being read meanwhile.
 * Once the session changes, the lists are emptied and write() stores nothing until the next build.
 */
#include "hall_of_fame_view_model.h"

#include "app/api/creator/creator_repository_provider.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"

#include <QHashFunctions>
#include <algorithm>
#include <stdexcept>

namespace orvat {

namespace {

QString updatingText()
{
    return QStringLiteral("正在更新，暂显示上次结果");
}

// An unfollow at a stale count of 0 would give -1; it stays at 0.
qint64 clampedCount(qint64 count)
{
    return std::clamp<qint64>(count, 0, kMaxDerivedFollowerCount);
}

// The count a creator shows once its follow flag is `following`.
qint64 changedFollowerCount(const CreatorSummary &creator, bool following)
{
    // The count already includes this follow, so changing it again would count the user twice.
    if (creator.isFollowing == following)
        return creator.followerCount;
    return clampedCount(creator.followerCount + (following ? 1 : -1));
}

CreatorSummary withFollow(const CreatorSummary &creator, bool following, qint64 count)
{
    CreatorSummary::Changes changes;
    changes.isFollowing = following;
    changes.followerCount = count;
    return creator.copyWith(changes);
}

// A blank cursor counts as none, which makes loadMore() stop instead of sending it.
std::optional<QString> trimmedCursor(const std::optional<QString> &cursor)
{
    if (!cursor)
        return std::nullopt;
    const QString trimmed = cursor->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Callers set `loaded` themselves once a page has arrived; that flag tells an empty ranking from
// one not read yet.
HallOfFameState emptyState(const HomeCreatorFilterSelection &selection)
{
    HallOfFameState state;
    state.selection = selection;
    return state;
}

QCoro::Task<> nothing()
{
    co_return;
}

// A finished answer for the paths of toggleFollowing() that send no request.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

} // namespace

// A field left unset in `changes` keeps its value, so a caller names only what it alters.
// `selection`, `loaded` and `publication` pass through as they are and have to be set directly.
HallOfFameState HallOfFameState::copyWith(const Changes &changes) const
{
    HallOfFameState copy = *this;
    if (changes.hasMore)
        copy.hasMore = *changes.hasMore;
    if (changes.isLoadingMore)
        copy.isLoadingMore = *changes.isLoadingMore;
    if (changes.isRefreshing)
        copy.isRefreshing = *changes.isRefreshing;
    if (changes.items)
        copy.items = *changes.items;
    if (changes.message)
        copy.message = *changes.message;
    if (changes.nextCursor)
        copy.nextCursor = *changes.nextCursor;
    if (changes.queryRevision)
        copy.queryRevision = *changes.queryRevision;
    return copy;
}

// Whether there is a user id goes in beside the id itself, so that no id and an empty id are not
// fed in alike.
size_t qHash(const HallOfFameKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.routeCategory, key.identity.generation,
                      key.identity.userId.has_value(), key.identity.userId.value_or(QString()));
}

HallOfFameViewModel::HallOfFameViewModel(HallOfFameKey key)
    : m_key(std::move(key))
{}

QCoro::Task<HallOfFameState> HallOfFameViewModel::build()
{
    // The same instance can be built again, so the marks of the last run are undone first; raising
    // the generation cuts off its answers still on the way.
    m_closed = false;
    m_sessionChanged = false;
    ++m_generation;
    clearCaches();
    m_followsInFlight.clear();

    m_repository = ref().watch(creatorRepositoryProvider);
    // Answers that arrive after this find isStopped() true and the generation changed.
    ref().onDispose([this] {
        m_closed = true;
        ++m_generation;
    });
    // Catches a session that changes while this instance stands; the comparison further down
    // catches one that had changed before the build.
    ref().listen(sessionIdentityProvider,
                 [this](const SessionIdentity *, const SessionIdentity &next) {
                     if (next != m_key.identity)
                         onSessionChanged();
                 });
    ref().listen(
        creatorFollowCoordinatorProvider,
        [this](const CreatorFollowCoordinatorState *, const CreatorFollowCoordinatorState &next) {
            if (next.event)
                onFollowEvent(*next.event);
        });

    HomeCreatorFilterSelection selection;
    // applySelection() normalizes in the same way, so a tab opened by route and one selected later
    // share a cache key.
    selection.category = HomeCreatorFilterSelection::normalizedCategory(m_key.routeCategory);

    // The repository follows the session, so a new session rebuilds this
    // instance too: it stays empty rather than read for another account.
    if (ref().read(sessionIdentityProvider) != m_key.identity) {
        m_sessionChanged = true;
        HallOfFameState empty = emptyState(selection);
        empty.queryRevision = ++m_queryRevision;
        empty.publication = ++m_publication;
        return stopped(std::move(empty));
    }
    return runBuild(this, lifetime(), selection, m_generation);
}

// Wraps a ready state in a task, since build() is not a coroutine and cannot co_return one.
QCoro::Task<HallOfFameState> HallOfFameViewModel::stopped(HallOfFameState state)
{
    co_return state;
}

// The first list is the result of the build and does not pass through write(), so it is cached by
// hand here. Unlike in runLoad(), a failed read is not caught and becomes the error of the build.
QCoro::Task<HallOfFameState> HallOfFameViewModel::runBuild(HallOfFameViewModel *self,
                                                           NotifierLifetime alive,
                                                           HomeCreatorFilterSelection selection,
                                                           quint64 generation)
{
    auto fetching = fetch(self, selection, std::nullopt);
    CursorPage<CreatorSummary> page = co_await std::move(fetching);
    // Throwing keeps a list read for the former account from becoming the build's value.
    if (alive && self->m_sessionChanged)
        throw std::logic_error("Hall of fame session changed");

    HallOfFameState state = emptyState(selection);
    state.items = page.items;
    state.nextCursor = trimmedCursor(page.nextCursor);
    state.hasMore = page.hasMore;
    state.loaded = true;
    if (!alive)
        co_return state;
    state.queryRevision = self->m_queryRevision;
    state.publication = ++self->m_publication;
    // With a raised generation the cache belongs to something newer, so this list stays out of it.
    if (!self->m_closed && self->m_generation == generation) {
        const HomeCreatorQueryKey key = selection.queryKey();
        // m_cacheOrder holds a key once, in the order of first caching; findCreator() searches the
        // lists in that order.
        if (!self->m_cache.contains(key))
            self->m_cacheOrder.push_back(key);
        self->m_cache.insert(key, state);
    }
    co_return state;
}

QCoro::Task<CursorPage<CreatorSummary>>
HallOfFameViewModel::fetch(HallOfFameViewModel *self, HomeCreatorFilterSelection selection,
                           std::optional<QString> cursor)
{
    // Noted before the request starts. If it is 7 here, an event numbered 8 is newer than the page
    // and wins, while one numbered 7 is left aside.
    const qint64 sequence = self->followSequence();
    const std::shared_ptr<CreatorRepository> repository = self->m_repository;
    CreatorListQuery query;
    query.category = selection.category;
    query.sort = homeCreatorSortServerValue(selection.sort);
    query.minimumFollowers = selection.minimumFollowers;
    query.maximumFollowers = selection.maximumFollowers;
    query.cursor = std::move(cursor);
    auto reading = repository->fetchCreators(std::move(query));
    CursorPage<CreatorSummary> page = co_await std::move(reading);

    // Follows the page could not know of yet: this view model's own, still
    // unanswered, and those confirmed anywhere after the read began.
    for (CreatorSummary &creator : page.items) {
        // An unanswered tap outranks any event. Both its flag and its count are used, so the card
        // does not flip back while the request runs.
        if (const auto pending = self->m_pendingFollows.find(creator.id);
            pending != self->m_pendingFollows.end()) {
            creator = withFollow(creator, pending->second.following, pending->second.followerCount);
            continue;
        }
        if (const auto seen = self->m_followEvents.find(creator.id);
            seen != self->m_followEvents.end() && seen->second.sequence > sequence) {
            const CreatorFollowEvent &event = seen->second;
            // An event without a count moves the page's own by one, and only if the flag differs:
            // an unfollowed creator at 20 becomes 21, one already followed stays at 20.
            creator = withFollow(creator, event.isFollowing,
                                 event.followerCount.value_or(
                                     changedFollowerCount(creator, event.isFollowing)));
        }
    }
    co_return page;
}

// Starts reading a selection from its first page and shows something at once: the previous list if
// there is one, else an empty one, marked as refreshing.
SharedTask<> HallOfFameViewModel::load(const HomeCreatorFilterSelection &selection,
                                       std::optional<HallOfFameState> previous)
{
    const HomeCreatorQueryKey key = selection.queryKey();
    const qint64 token = ++m_loadCounter;
    // Replacing the token makes earlier loads and load-mores of this key stale.
    m_loadTokens.insert(key, token);

    HallOfFameState::Changes changes;
    changes.isRefreshing = true;
    // A load-more under way has just lost its token and will not clear this flag itself.
    changes.isLoadingMore = false;
    changes.queryRevision = m_queryRevision;
    changes.message = previous && previous->loaded ? std::optional<QString>(updatingText())
                                                   : std::optional<QString>();
    const HallOfFameState shown = previous.value_or(emptyState(selection)).copyWith(changes);
    // Activated, so this list comes to the front even when another tab was shown.
    write(shown, true);

    SharedTask<> task(runLoad(this, lifetime(), selection, token, m_generation, shown));
    // The coroutine may already be done by now. It would have looked for its entry before there
    // was one, so an entry added here would stay behind; only a task still running is recorded.
    if (!task.isDone())
        m_runningLoads.insert(key, RunningLoad{token, task});
    return task;
}

QCoro::Task<> HallOfFameViewModel::runLoad(HallOfFameViewModel *self, NotifierLifetime alive,
                                           HomeCreatorFilterSelection selection, qint64 token,
                                           quint64 generation, HallOfFameState shown)
{
    std::optional<CursorPage<CreatorSummary>> page;
    try {
        auto fetching = fetch(self, selection, std::nullopt);
        page = co_await std::move(fetching);
    } catch (...) {
        // Told on the list below; a load never fails its awaiters.
    }
    if (!alive)
        co_return;
    const HomeCreatorQueryKey key = selection.queryKey();
    // Removes just its own entry: a later load of the same key may have put another one there.
    // This comes before the validity check, so a stale load cleans up after itself too.
    if (const auto running = self->m_runningLoads.constFind(key);
        running != self->m_runningLoads.cend() && running->token == token)
        self->m_runningLoads.erase(running);
    if (!self->isLoadValid(key, token, generation))
        co_return;

    // Built from an empty state, so the refreshing flag and the message of the load go away with
    // the old list.
    if (page) {
        HallOfFameState state = emptyState(selection);
        state.items = page->items;
        state.nextCursor = trimmedCursor(page->nextCursor);
        state.hasMore = page->hasMore;
        state.loaded = true;
        state.queryRevision = self->m_queryRevision;
        self->write(state);
        co_return;
    }
    // The cached list is preferred to `shown` because follow changes may have reached it during
    // the read.
    const HallOfFameState base = self->m_cache.value(key, shown);
    HallOfFameState::Changes changes;
    changes.isRefreshing = false;
    changes.message = base.loaded ? QStringLiteral("加载失败，当前展示上次内容")
                                  : QStringLiteral("加载失败，请重试");
    self->write(base.copyWith(changes));
}

// Stores the list under its key, then publishes it if it is to be activated, if nothing is shown
// yet or if its key is the one on display. Otherwise the shown list goes out again under a new
// publication number, so that a list read through pageFor() can be looked up anew without the tab
// switching.
void HallOfFameViewModel::write(const HallOfFameState &state, bool activate)
{
    if (isStopped())
        return;
    const HomeCreatorQueryKey key = state.selection.queryKey();
    if (!m_cache.contains(key))
        m_cacheOrder.push_back(key);
    m_cache.insert(key, state);
    const std::optional<HallOfFameState> current = published();
    if (activate || !current || current->selection.queryKey() == key)
        publish(state);
    else
        publish(*current);
}

// The number rises with each value sent out, so two with equal lists can be told apart.
void HallOfFameViewModel::publish(HallOfFameState state)
{
    state.publication = ++m_publication;
    setValue(std::move(state));
}

// An answer counts only while the generation is the one it started with and no later load of its
// key has begun. If a list is loaded with token 3 and refreshed with token 4, the answer for 3
// finds 4 and is dropped.
bool HallOfFameViewModel::isLoadValid(const HomeCreatorQueryKey &key, qint64 token,
                                      quint64 generation) const
{
    if (isStopped() || m_generation != generation)
        return false;
    const auto found = m_loadTokens.constFind(key);
    return found != m_loadTokens.cend() && *found == token;
}

bool HallOfFameViewModel::isStopped() const
{
    return m_closed || m_sessionChanged || isDisposed();
}

// Returned as a copy because `value` points into the local `current`.
std::optional<HallOfFameState> HallOfFameViewModel::published() const
{
    const AsyncValue<HallOfFameState> current = state();
    if (const HallOfFameState *value = current.valueOrNull())
        return *value;
    return std::nullopt;
}

QCoro::Task<> HallOfFameViewModel::applySelection(HomeCreatorFilterSelection selection)
{
    const std::optional<HallOfFameState> current = published();
    if (!current || isStopped())
        return nothing();
    HomeCreatorFilterSelection next = selection;
    next.category = HomeCreatorFilterSelection::normalizedCategory(next.category);

    const HomeCreatorFilterSelection &shown = current->selection;
    // The category is left out on purpose of this test: a change of tab alone keeps the cache and
    // needs no new read of lists already there.
    if (next.sort != shown.sort || next.minimumFollowers != shown.minimumFollowers ||
        next.maximumFollowers != shown.maximumFollowers) {
        // Another ranking: every tab's list is read again.
        ++m_generation;
        ++m_queryRevision;
        // Pending follows and remembered events are kept, since they still apply to the lists
        // about to be read.
        m_cache.clear();
        m_cacheOrder.clear();
        m_loadTokens.clear();
        m_runningLoads.clear();
    }

    const HomeCreatorQueryKey key = next.queryKey();
    const auto cached = m_cache.constFind(key);
    if (cached == m_cache.cend())
        return load(next, std::nullopt).result();
    // Copied because write() inserts into the cache and the iterator may not survive that.
    const HallOfFameState state = *cached;
    write(state, true);
    // No list and no read on the way means an earlier load of this tab failed, so selecting it
    // tries again.
    if (!state.loaded && !state.isRefreshing)
        return load(next, state).result();
    // The tab is still being read: the caller waits for that load, and no second one starts.
    if (const auto running = m_runningLoads.constFind(key); running != m_runningLoads.cend())
        return running->task.result();
    return nothing();
}

QCoro::Task<> HallOfFameViewModel::selectCategory(std::optional<QString> category)
{
    const std::optional<HallOfFameState> current = published();
    if (!current)
        return nothing();
    return applySelection(current->selection.withCategory(std::move(category)));
}

QCoro::Task<> HallOfFameViewModel::refresh()
{
    const std::optional<HallOfFameState> current = published();
    if (!current || current->isRefreshing || isStopped())
        return nothing();
    // The shown list goes along as the previous one, so it stays visible during the read and after
    // a failure.
    return load(current->selection, current).result();
}

QCoro::Task<> HallOfFameViewModel::loadMore()
{
    const std::optional<HallOfFameState> current = published();
    if (!current || current->isRefreshing || current->isLoadingMore || !current->hasMore ||
        isStopped())
        return nothing();
    const std::optional<QString> cursor = trimmedCursor(current->nextCursor);
    if (!cursor)
        return nothing();

    const HomeCreatorQueryKey key = current->selection.queryKey();
    // A list published by the build has no token yet; it gets one, or its
    // next page would never count as current.
    qint64 token = m_loadTokens.value(key, 0);
    if (token == 0) {
        token = ++m_loadCounter;
        m_loadTokens.insert(key, token);
    }

    HallOfFameState::Changes changes;
    changes.isLoadingMore = true;
    changes.message = std::optional<QString>();
    // Stored as well as shown, because runLoadMore() goes on from the cached list and a second
    // call must find the flag set.
    write(current->copyWith(changes));
    return runLoadMore(this, lifetime(), current->selection, *cursor, token, m_generation);
}

QCoro::Task<> HallOfFameViewModel::runLoadMore(HallOfFameViewModel *self, NotifierLifetime alive,
                                               HomeCreatorFilterSelection selection,
                                               QString cursor, qint64 token, quint64 generation)
{
    std::optional<CursorPage<CreatorSummary>> page;
    try {
        auto fetching = fetch(self, selection, cursor);
        page = co_await std::move(fetching);
    } catch (...) {
        // Told on the list below.
    }
    const HomeCreatorQueryKey key = selection.queryKey();
    // Refused when a refresh took over the key, the filters changed or the session ended; the page
    // would continue a list that is no longer there.
    if (!alive || !self->isLoadValid(key, token, generation))
        co_return;
    const auto cached = self->m_cache.constFind(key);
    if (cached == self->m_cache.cend())
        co_return;
    // The list as it is now, with the follow changes made during the request. It is a copy, since
    // write() replaces the cached entry.
    const HallOfFameState base = *cached;

    HallOfFameState::Changes changes;
    changes.isLoadingMore = false;
    // The cursor is left alone, so the next call asks for the same page again.
    if (!page) {
        changes.message = QStringLiteral("加载更多失败，请稍后重试");
        self->write(base.copyWith(changes));
        co_return;
    }
    QList<CreatorSummary> items = base.items;
    // A ranking can shift between two reads, so a creator may come twice. The copy already listed
    // keeps its place: 1, 2, 3 and a page of 3, 4 give 1, 2, 3, 4.
    QSet<qint64> listed;
    for (const CreatorSummary &creator : items)
        listed.insert(creator.id);
    for (const CreatorSummary &creator : page->items) {
        if (listed.contains(creator.id))
            continue;
        listed.insert(creator.id);
        items.append(creator);
    }
    changes.items = std::move(items);
    changes.nextCursor = trimmedCursor(page->nextCursor);
    changes.hasMore = page->hasMore;
    // If another tab has been selected meanwhile, this only fills the cache and the shown tab
    // stays.
    self->write(base.copyWith(changes));
}

QCoro::Task<bool> HallOfFameViewModel::toggleFollowing(qint64 creatorId)
{
    const std::optional<HallOfFameState> current = published();
    if (!current || isStopped())
        return answer(false);
    const auto found = std::find_if(current->items.cbegin(), current->items.cend(),
                                    [creatorId](const CreatorSummary &creator) {
                                        return creator.id == creatorId;
                                    });
    // Only a creator in the shown list can be switched, and not the user's own entry.
    if (found == current->items.cend() || found->isSelf)
        return answer(false);
    // A second tap before the first is answered sends nothing and changes nothing, yet counts as
    // accepted.
    if (m_followsInFlight.contains(creatorId))
        return answer(true);
    m_followsInFlight.insert(creatorId);

    // The summary from before the tap; runToggle() needs it to undo the change.
    const CreatorSummary creator = *found;
    const bool following = !creator.isFollowing;
    const qint64 optimistic = clampedCount(creator.followerCount + (following ? 1 : -1));
    // Recorded before the request starts, so a page read in the meantime shows the tapped state
    // too.
    m_pendingFollows[creatorId] = Pending{optimistic, following};
    replaceCreator(creatorId, following, optimistic);
    return runToggle(this, lifetime(), creator, following, optimistic);
}

QCoro::Task<bool> HallOfFameViewModel::runToggle(HallOfFameViewModel *self, NotifierLifetime alive,
                                                 CreatorSummary creator, bool following,
                                                 qint64 optimisticCount)
{
    const std::shared_ptr<CreatorRepository> repository = self->m_repository;
    std::optional<CreatorFollowMutationResult> result;
    try {
        auto switching = repository->setFollowing(creator, following);
        result = co_await std::move(switching);
    } catch (...) {
        // Answered as false: the card goes back as it was.
    }
    if (!alive)
        co_return false;
    const qint64 id = creator.id;
    // The entry in m_pendingFollows goes as well, or later pages would still show the failed
    // follow. The old flag and count are written back; after a change of session replaceCreator()
    // does nothing.
    if (!result) {
        self->m_pendingFollows.erase(id);
        if (!self->m_closed)
            self->replaceCreator(id, creator.isFollowing, creator.followerCount);
        self->m_followsInFlight.remove(id);
        co_return false;
    }
    // The service has answered, but for a list that is closed or a session that is over, so
    // nothing is shown or published.
    if (self->m_closed || self->m_sessionChanged) {
        self->m_followsInFlight.remove(id);
        co_return false;
    }
    self->m_pendingFollows.erase(id);
    // Taken from the lists as they stand, because a follow event may have changed the count during
    // the request. If the creator is in none of them any more, the optimistic figures serve.
    const CreatorSummary now =
        self->findCreator(id).value_or(withFollow(creator, following, optimisticCount));
    // Nothing changed at the service: the count from before the tap stands.
    const qint64 count = result->changed ? now.followerCount : creator.followerCount;
    self->replaceCreator(id, result->isFollowing, count);
    // The view model listens to this coordinator itself, so onFollowEvent() remembers the result.
    // That corrects pages whose read began earlier, now that the pending entry is gone.
    self->ref()
        .read(creatorFollowCoordinatorProvider.notifier())
        .publish(id, self->m_key.identity, result->isFollowing, count);
    self->m_followsInFlight.remove(id);
    co_return true;
}

// The shown list is searched first, then the cached ones; the first match is returned.
std::optional<CreatorSummary> HallOfFameViewModel::findCreator(qint64 creatorId) const
{
    if (const std::optional<HallOfFameState> current = published()) {
        for (const CreatorSummary &creator : current->items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    for (const HomeCreatorQueryKey &key : m_cacheOrder) {
        const auto cached = m_cache.constFind(key);
        if (cached == m_cache.cend())
            continue;
        for (const CreatorSummary &creator : cached->items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    return std::nullopt;
}

// One creator can stand in several tabs, so all cached lists are changed before the shown one is
// published from the cache.
void HallOfFameViewModel::replaceCreator(qint64 creatorId, bool following, qint64 followerCount)
{
    const std::optional<HallOfFameState> current = published();
    if (!current || isStopped())
        return;
    // Works on a copy of the list; a cached one changes only when the result is assigned back.
    const auto replaced = [&](QList<CreatorSummary> items) {
        for (CreatorSummary &creator : items) {
            if (creator.id == creatorId)
                creator = withFollow(creator, following, followerCount);
        }
        return items;
    };
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        it->items = replaced(it->items);
    const auto cached = m_cache.constFind(current->selection.queryKey());
    if (cached != m_cache.cend()) {
        publish(*cached);
        return;
    }
    // The shown list is not in the cache, so its own copy is changed and sent out.
    HallOfFameState shown = *current;
    shown.items = replaced(shown.items);
    publish(shown);
}

void HallOfFameViewModel::onFollowEvent(const CreatorFollowEvent &event)
{
    if (m_closed || event.identity != m_key.identity)
        return;
    // Kept even for a creator in none of the lists, since fetch() may need it for a page still on
    // the way. A later event for the same creator takes its place.
    m_followEvents[event.creatorId] = event;
    const std::optional<CreatorSummary> creator = findCreator(event.creatorId);
    if (!creator)
        return;
    replaceCreator(event.creatorId, event.isFollowing,
                   event.followerCount.value_or(changedFollowerCount(*creator, event.isFollowing)));
}

void HallOfFameViewModel::onSessionChanged()
{
    if (m_sessionChanged)
        return;
    // Set first, so that write() and replaceCreator() refuse from here on. The empty list below
    // still gets out because publish() makes no such check.
    m_sessionChanged = true;
    ++m_generation;
    clearCaches();
    m_followsInFlight.clear();
    if (const std::optional<HallOfFameState> current = published()) {
        // The filters stay as chosen; only the former account's creators are removed.
        HallOfFameState cleared = emptyState(current->selection);
        cleared.queryRevision = ++m_queryRevision;
        publish(cleared);
    }
}

// The set of follows in flight is not among these; build() and onSessionChanged() clear it beside
// this call.
void HallOfFameViewModel::clearCaches()
{
    m_cache.clear();
    m_cacheOrder.clear();
    m_loadTokens.clear();
    m_runningLoads.clear();
    m_pendingFollows.clear();
    m_followEvents.clear();
}

qint64 HallOfFameViewModel::followSequence() const
{
    return ref().read(creatorFollowCoordinatorProvider).sequence;
}

// Looks at a tab without selecting it: the shown list for its own category, else the one cached
// under the same sort and follower bounds. Gives none if that tab has not been cached, and starts
// no read.
std::optional<HallOfFameState>
HallOfFameViewModel::pageFor(std::optional<QString> category) const
{
    const std::optional<HallOfFameState> current = published();
    if (!current || m_sessionChanged)
        return std::nullopt;
    const HomeCreatorQueryKey key = current->selection.withCategory(std::move(category)).queryKey();
    if (key == current->selection.queryKey())
        return current;
    const auto cached = m_cache.constFind(key);
    if (cached == m_cache.cend())
        return std::nullopt;
    return *cached;
}

} // namespace orvat
