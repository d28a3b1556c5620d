/*
 * Builds changed copies of the discover state and looks up sub-tabs by number, with an
 * out-of-range number tolerated on both reading and replacing.
 */
#include "discover_tab_state.h"

namespace orvat {

namespace {

// For nextCursor and message, T is itself an optional: an empty `change` keeps the field, while a
// `change` holding an empty optional clears it.
template <typename T> void take(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

const DiscoverTabState &emptyTab()
{
    // Static, so that tab() can return a reference to it.
    static const DiscoverTabState empty;
    return empty;
}

bool isTab(int tab)
{
    return tab >= 0 && tab < kDiscoverTabCount;
}

} // namespace

DiscoverTabState DiscoverTabState::copyWith(const Changes &changes) const
{
    DiscoverTabState next = *this;
    take(next.posts, changes.posts);
    take(next.communities, changes.communities);
    take(next.joinedCommunities, changes.joinedCommunities);
    take(next.nextCursor, changes.nextCursor);
    take(next.hasMore, changes.hasMore);
    take(next.hasLoaded, changes.hasLoaded);
    take(next.isLoading, changes.isLoading);
    take(next.isRefreshing, changes.isRefreshing);
    take(next.isLoadingMore, changes.isLoadingMore);
    take(next.message, changes.message);
    take(next.pendingCommunityIds, changes.pendingCommunityIds);
    return next;
}

const DiscoverTabState &DiscoverViewState::tab(int tab) const
{
    return isTab(tab) ? tabs[std::size_t(tab)] : emptyTab();
}

DiscoverViewState DiscoverViewState::withTab(int tab, DiscoverTabState state) const
{
    DiscoverViewState next = *this;
    if (isTab(tab))
        next.tabs[std::size_t(tab)] = std::move(state);
    return next;
}

} // namespace orvat
