/*
 * Loads the friend request lists, the recommendations and the candidate search behind the
 * providers declared in the header. Each load watches the session identity and the relationship
 * revision, directly or through the first-page provider, and passes the repository a token tied to
 * the current build. Loading received requests also starts a counter refresh on the side.
 */
#include "friend_request_providers.h"

#include "app/api/friend/friend_relationship_revision.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

// The session a list is read for, and the friendships ended on this device:
// a block or removal elsewhere changes what every list of requests and
// candidates says about that user, so they read again.
void watchScope(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    ref.watch(friendRelationshipRevisionProvider);
}

// A token cancelled when this build ends, so a closed page stops its request.
CancellationToken tokenOfBuild(Ref &ref)
{
    CancellationToken token;
    // The lambda owns its own copy of the token, because the local one is gone by the time the
    // build is disposed; mutable lets it call cancel() on that copy.
    ref.onDispose([token]() mutable { token.cancel(); });
    return token;
}

// Shared by both directions. Ref is taken by value so the frame keeps it across the wait, and the
// watches are registered before the first suspension.
QCoro::Task<CursorPage<FriendRequestSummary>> firstPage(Ref ref, FriendRequestDirection direction)
{
    watchScope(ref);
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    const CancellationToken token = tokenOfBuild(ref);
    co_return co_await repository->fetchFriendRequests(direction, std::nullopt, token);
}

QCoro::Task<> refreshCounters(Ref ref)
{
    // The task is spawned apart from the load that started it, so the provider may have been
    // disposed in the meantime.
    if (!ref.mounted())
        co_return;
    co_await ref.read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

} // namespace

QCoro::Task<CursorPage<FriendRequestSummary>> loadIncomingFriendRequests(Ref ref)
{
    CursorPage<FriendRequestSummary> page =
        co_await firstPage(ref, FriendRequestDirection::incoming);
    // Spawned rather than awaited, so the page is returned without waiting for the counters.
    if (ref.mounted())
        spawn(refreshCounters(ref), QStringLiteral("friend.requests_counters"));
    co_return page;
}

QCoro::Task<CursorPage<FriendRequestSummary>> loadOutgoingFriendRequests(Ref ref)
{
    co_return co_await firstPage(ref, FriendRequestDirection::outgoing);
}

QCoro::Task<CursorPage<FriendRequestSummary>> loadFriendRequestPage(Ref ref,
                                                                    FriendRequestPageKey key)
{
    // A cursor of blanks counts as none: "  " leads to the first page, and "abc " is sent as
    // "abc". The family key keeps the untrimmed text, so those two spellings of one cursor are
    // still separate entries.
    const QString cursor = key.cursor.trimmed();
    if (cursor.isEmpty()) {
        const auto &first = key.direction == FriendRequestDirection::incoming
                                ? incomingFriendRequestsProvider
                                : outgoingFriendRequestsProvider;
        // Watching the first-page provider's future shares its load instead of sending a second
        // request, and ties this page to its reloads.
        co_return co_await ref.watch(first.future());
    }
    watchScope(ref);
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    const CancellationToken token = tokenOfBuild(ref);
    co_return co_await repository->fetchFriendRequests(key.direction, cursor, token);
}

QCoro::Task<CursorPage<FriendCandidate>> loadFriendRecommendations(Ref ref)
{
    watchScope(ref);
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    const CancellationToken token = tokenOfBuild(ref);
    co_return co_await repository->fetchFriendRecommendations(token);
}

// The keyword goes to the repository exactly as given, neither trimmed nor tested for being empty;
// that is up to the caller.
QCoro::Task<CursorPage<FriendCandidate>> searchFriendCandidates(Ref ref, QString keyword)
{
    watchScope(ref);
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);
    const CancellationToken token = tokenOfBuild(ref);
    co_return co_await repository->searchFriendCandidates(keyword, token);
}

} // namespace orvat
