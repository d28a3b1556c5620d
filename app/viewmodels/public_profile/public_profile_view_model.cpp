/*
 * The profile and its first posts come from one read, and later pages are appended to the held
 * state by cursor. Requests run in static coroutines that carry a lifetime token and the
 * generation they started in. build() and refresh() raise m_generation, so an older answer no
 * longer matches and is dropped, as is one from another session. loadMore() only borrows the
 * current generation, so a refresh overrides a page load but not the reverse.
 */
#include "public_profile_view_model.h"

#include "app/api/profile/public_user_profile_repository.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

// A finished task for calls with nothing to do, since the public methods are ordinary functions
// that must return one.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

PublicUserProfileViewState PublicUserProfileViewState::of(PublicUserProfile profile)
{
    PublicUserProfileViewState state;
    // The paging fields are copied out before the profile is moved away; reversing this would read
    // a moved-from object.
    state.posts = profile.recentPosts.items;
    state.nextCursor = profile.recentPosts.nextCursor;
    state.hasMore = profile.recentPosts.hasMore;
    state.profile = std::move(profile);
    return state;
}

PublicUserProfileViewModel::PublicUserProfileViewModel(qint64 userId)
    : m_userId(userId)
{}

QCoro::Task<PublicUserProfileViewState> PublicUserProfileViewModel::build()
{
    // Requests still running from before a rebuild become stale here.
    ++m_generation;
    m_identity = ref().watch(sessionIdentityProvider);
    m_repository = ref().watch(publicUserProfileRepositoryProvider);
    return read(m_repository, m_userId);
}

QCoro::Task<PublicUserProfileViewState>
PublicUserProfileViewModel::read(std::shared_ptr<PublicUserProfileRepository> repository,
                                 qint64 userId)
{
    // The repository is a by-value parameter, so the coroutine itself keeps it alive while
    // waiting.
    PublicUserProfile profile = co_await repository->fetchProfile(userId);
    co_return PublicUserProfileViewState::of(std::move(profile));
}

std::optional<PublicUserProfileViewState> PublicUserProfileViewModel::currentValue() const
{
    // The local copy must outlive the pointer taken from it, and the caller receives its own copy.
    const AsyncValue<PublicUserProfileViewState> value = state();
    if (const PublicUserProfileViewState *held = value.valueOrNull())
        return *held;
    return std::nullopt;
}

bool PublicUserProfileViewModel::isCurrent(quint64 generation) const
{
    return !isDisposed() && generation == m_generation &&
           ref().read(sessionIdentityProvider) == m_identity;
}

QCoro::Task<> PublicUserProfileViewModel::refresh()
{
    if (isDisposed() || !m_repository)
        return nothing();
    // Of several overlapping refreshes, only the latest can set the state.
    return runRefresh(this, lifetime(), ++m_generation);
}

QCoro::Task<> PublicUserProfileViewModel::runRefresh(PublicUserProfileViewModel *self,
                                                     NotifierLifetime alive, quint64 generation)
{
    AsyncValue<PublicUserProfileViewState> next = AsyncValue<PublicUserProfileViewState>::loading();
    try {
        auto reading = read(self->m_repository, self->m_userId);
        next = AsyncValue<PublicUserProfileViewState>::data(co_await std::move(reading));
    } catch (...) {
        next = AsyncValue<PublicUserProfileViewState>::error(std::current_exception());
    }
    // The token is tested first because self may be dangling once it is false.
    if (!alive || !self->isCurrent(generation))
        co_return;
    // On success the state is built anew by of(), so appended pages are gone and showAllPosts is
    // false again.
    self->setState(std::move(next));
}

QCoro::Task<> PublicUserProfileViewModel::loadMore()
{
    const std::optional<PublicUserProfileViewState> current = currentValue();
    if (isDisposed() || !current || current->loadingMore || !current->hasMore ||
        !current->nextCursor || current->nextCursor->trimmed().isEmpty())
        return nothing();
    PublicUserProfileViewState loading = *current;
    loading.loadingMore = true;
    // Published before the request starts, so a second call sees loadingMore and returns at once.
    setValue(loading);
    return runLoadMore(this, lifetime(), m_generation, std::move(loading));
}

QCoro::Task<> PublicUserProfileViewModel::runLoadMore(PublicUserProfileViewModel *self,
                                                      NotifierLifetime alive, quint64 generation,
                                                      PublicUserProfileViewState from)
{
    std::optional<CursorPage<FeedPost>> page;
    std::exception_ptr failure;
    try {
        auto fetching = self->m_repository->fetchPosts(self->m_userId, from.nextCursor);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // A refresh or another session replaced what this page would extend.
    if (!alive || !self->isCurrent(generation))
        co_return;
    // The state is read again because showAll() may have set showAllPosts during the wait;
    // extending `from` would undo that.
    PublicUserProfileViewState latest = self->currentValue().value_or(from);
    latest.loadingMore = false;
    if (!page) {
        self->setValue(std::move(latest));
        // The flag is cleared first so the page can be requested again. A failure from a stale
        // request never gets here and is not reported.
        std::rethrow_exception(failure);
    }
    latest.posts.append(page->items);
    latest.nextCursor = page->nextCursor;
    latest.hasMore = page->hasMore;
    self->setValue(std::move(latest));
}

QCoro::Task<> PublicUserProfileViewModel::showAll()
{
    std::optional<PublicUserProfileViewState> current = currentValue();
    if (isDisposed() || !current)
        return nothing();
    current->showAllPosts = true;
    // Read before the move on the next line empties `current`.
    const bool more = current->hasMore;
    setValue(std::move(*current));
    if (!more)
        return nothing();
    return runShowAll(this, lifetime());
}

QCoro::Task<> PublicUserProfileViewModel::runShowAll(PublicUserProfileViewModel *self,
                                                     NotifierLifetime alive)
{
    if (!alive)
        co_return;
    // loadMore() applies its own conditions, so if a page is already loading this ends without
    // waiting for it.
    co_await self->loadMore();
}

} // namespace orvat
