/*
 * Builds the friend list and the count of incoming requests by walking a paged repository. Both
 * loaders take the session identity first, return an empty result when loading is not allowed, and
 * test before and after each fetch that the session is still the same. If it is not, they drop
 * what they have gathered and return an empty result.
 */
#include "friend_providers.h"

#include "app/session/session_store.h"

namespace orvat {

namespace {

// Bounds the walk in case the server keeps sending a cursor.
constexpr int kMaxPages = 100;

enum class FriendListSource { live, display };

// The paging stops when its build ended, a sign-out began or the session
// moved on: what it read then belongs to nobody.
bool stillServes(const Ref &ref, const SessionIdentity &identity)
{
    return ref.mounted() && !ref.read(sessionTerminationBarrierProvider) &&
           ref.read(sessionIdentityProvider) == identity;
}

// Whether the list may load at all; watched, so the list follows the session.
bool mayLoad(Ref &ref)
{
    const bool terminating = ref.watch(sessionTerminationBarrierProvider);
    const bool authenticated = ref.watch(
        sessionStoreProvider.select([](const SessionState &s) { return s.isAuthenticated(); }));
    return !terminating && authenticated;
}

QCoro::Task<CursorPage<FriendSummary>> loadAllFriends(Ref ref, FriendListSource source)
{
    // Identity, session state and repository are all watched before the first await, so a change
    // in one of them makes the provider load anew.
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    CursorPage<FriendSummary> all;
    if (!mayLoad(ref))
        co_return all;
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        if (!stillServes(ref, identity))
            co_return CursorPage<FriendSummary>();
        CursorPage<FriendSummary> page;
        if (source == FriendListSource::live)
            page = co_await repository->fetchFriends(cursor, QString());
        else
            page = co_await repository->fetchDisplayFriends(cursor);
        if (!stillServes(ref, identity))
            co_return CursorPage<FriendSummary>();
        all.items.append(page.items);
        // A blank cursor ends the walk even when the page claims more, since an empty cursor
        // stands for the first page and would start over.
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        all.nextCursor = next.isEmpty() ? std::nullopt : std::optional<QString>(next);
        if (!page.hasMore || next.isEmpty() || pages >= kMaxPages)
            break;
        cursor = next;
    }
    // Set from the cursor left over: a walk cut off at page 100 with cursor "c" reports more and
    // keeps "c" for the caller.
    all.hasMore = all.nextCursor.has_value();
    co_return all;
}

} // namespace

QCoro::Task<CursorPage<FriendSummary>> loadFriends(Ref ref)
{
    return loadAllFriends(std::move(ref), FriendListSource::live);
}

QCoro::Task<CursorPage<FriendSummary>> loadOfflineFriends(Ref ref)
{
    return loadAllFriends(std::move(ref), FriendListSource::display);
}

QCoro::Task<int> loadIncomingFriendRequestCount(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    if (!mayLoad(ref))
        co_return 0;
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    int pending = 0;
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        if (!stillServes(ref, identity))
            co_return 0;
        const CursorPage<FriendRequestSummary> page = co_await repository->fetchFriendRequests(
            FriendRequestDirection::incoming, cursor, std::nullopt);
        if (!stillServes(ref, identity))
            co_return 0;
        // Rows that are not pending are passed over: a page of three with one already settled adds
        // 2.
        for (const FriendRequestSummary &request : page.items)
            pending += request.isPending() ? 1 : 0;
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        if (!page.hasMore || next.isEmpty() || pages >= kMaxPages)
            break;
        cursor = next;
    }
    co_return pending;
}

LocallyRemovedFriends noLocallyRemovedFriends(Ref &ref)
{
    // Watched for its effect alone: a new identity rebuilds this value, which then starts out
    // empty again.
    ref.watch(sessionIdentityProvider);
    return {};
}

} // namespace orvat
