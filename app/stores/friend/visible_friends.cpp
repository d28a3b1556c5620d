/*
 * Derives the friend list for display by choosing a source, cached or live, and passing it through
 * one visibility test. The cached path also listens to the live list, and a fresh live result
 * invalidates the cached provider, which this one watches. The guards, terminated peers and local
 * removals are watched too, so a change in them filters the list again without a new request here.
 */
#include "visible_friends.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"

namespace orvat {

namespace {

// The same state with its data (also the data a reload or failure carries)
// filtered.
AsyncValue<CursorPage<FriendSummary>>
filtered(const AsyncValue<CursorPage<FriendSummary>> &source,
         const std::function<bool(const FriendSummary &)> &visible)
{
    AsyncValue<CursorPage<FriendSummary>> out;
    if (const CursorPage<FriendSummary> *page = source.valueOrNull()) {
        // Copying the page keeps its other fields, such as the paging ones, so a page can have few
        // or no items left and still lead to a next one.
        CursorPage<FriendSummary> kept = *page;
        kept.items.clear();
        for (const FriendSummary &item : page->items) {
            if (visible(item))
                kept.items.append(item);
        }
        out = AsyncValue<CursorPage<FriendSummary>>::data(std::move(kept));
    }
    // Data, error and loading are layered in this order, because each later step wraps what the
    // earlier ones built. A failed reload that still has data thus carries the filtered items, not
    // the source's.
    if (source.hasError())
        out = AsyncValue<CursorPage<FriendSummary>>::error(source.error()).withPreviousValue(out);
    // Loading with neither data nor error is the first load, which has nothing to carry along.
    if (source.isLoading())
        out = source.hasValue() || source.hasError() ? out.reloading()
                                                     : AsyncValue<CursorPage<FriendSummary>>();
    return out;
}

} // namespace

bool isFriendVisible(const FriendSummary &friendSummary, const C2cGuardSnapshot &guards,
                     const QSet<QString> &terminatedPeers, const LocallyRemovedFriends &removed)
{
    const C2cGuardRecord *record = guards.recordFor(friendSummary.friendUserId);
    if (record && record->isTerminated())
        return false;
    if (terminatedPeers.contains(friendSummary.imUserId.trimmed()))
        return false;
    // The map holds an event id for each removed friend. With 40 stored, a reopening event 41
    // shows the friend again, while event 40 or an older one does not.
    const auto removedAt = removed.constFind(friendSummary.friendUserId);
    if (removedAt == removed.cend())
        return true;
    // Shown again only once the relationship was reopened after the removal.
    return record && record->event.isRelationshipReopened() && record->event.id > *removedAt;
}

AsyncValue<CursorPage<FriendSummary>> visibleFriendsOf(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    AsyncValue<CursorPage<FriendSummary>> source;
    if (client && client->mobileDisplayCacheEnabled()) {
        // Keeps the live list loading, and shows its fresh copy once it lands.
        const Ref self = ref;
        // Only a settled live value counts; reacting to a loading or failed one would read the
        // cache again for nothing. The captured copy of the ref is checked first, as the callback
        // may outlive this build.
        ref.listen(friendsProvider, [self](const AsyncValue<CursorPage<FriendSummary>> *,
                                           const AsyncValue<CursorPage<FriendSummary>> &live) {
            if (!live.isLoading() && !live.hasError() && live.hasValue() && self.mounted())
                self.invalidate(offlineFriendsProvider);
        });
        source = ref.watch(offlineFriendsProvider);
    } else {
        source = ref.watch(friendsProvider);
    }
    const LocallyRemovedFriends removed = ref.watch(locallyRemovedFriendsProvider);
    const C2cGuardSnapshot guards = ref.watch(c2cGuardSnapshotProvider);
    const QSet<QString> terminated = ref.watch(c2cTerminatedPeersProvider);
    return filtered(source, [&](const FriendSummary &item) {
        return isFriendVisible(item, guards, terminated, removed);
    });
}

} // namespace orvat
