/*
 * Maintains an overlay of the posts the user interacted with, so that differing fetched copies
 * resolve to the same likes, bookmarks and counts. Changes copy the state, publish an entry at a
 * new revision and set the copy as a whole. Work that awaits takes a ticket first and applies its
 * answer only if the notifier, generation and session identity still match. Fetched pages are
 * merged by comparing the revision in their ticket with that of each entry.
 */
#include "post_interaction_coordinator.h"

#include "app/api/post/feed_repository.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

// Writes `post` as its entry at the next revision; the pending set is kept.
void publishInto(PostInteractionState &state, const FeedPost &post)
{
    // Raised before stamping, so the entry's stamp exceeds the revision held by any earlier
    // ticket, which is what the comparison in mergeFetched relies on.
    state.revision += 1;
    state.posts.insert(post.id, post);
    state.revisions.insert(post.id, state.revision);
}

QCoro::Task<> finished()
{
    co_return;
}

} // namespace

PostInteractionState PostInteractionCoordinator::build()
{
    ref().watch(sessionIdentityProvider);
    // Makes every earlier ticket stale, even if the identity changes and later returns to an equal
    // value.
    ++m_generation;
    return PostInteractionState();
}

PostInteractionCoordinator::Ticket PostInteractionCoordinator::ticket() const
{
    Ticket started{lifetime(), m_generation, {}, 0};
    if (!isDisposed()) {
        started.identity = ref().read(sessionIdentityProvider);
        started.revision = state().revision;
    }
    return started;
}

bool PostInteractionCoordinator::stillCurrent(const PostInteractionCoordinator *self,
                                              const Ticket &ticket)
{
    // The lifetime must be tested first: `self` may be dangling, and the short circuit keeps it
    // from being dereferenced.
    return ticket.alive && self->m_generation == ticket.generation &&
           self->ref().read(sessionIdentityProvider) == ticket.identity;
}

void PostInteractionCoordinator::mergeFetched(qint64 fetchStartedAt, const QList<FeedPost> &posts)
{
    const PostInteractionState &current = state();
    std::optional<PostInteractionState> next;
    for (const FeedPost &post : posts) {
        // Only posts the user touched have entries; a like in flight or a
        // local change after the fetch began makes the fetched copy the older.
        if (!current.posts.contains(post.id) || current.pendingLikes.contains(post.id))
            continue;
        // Looks at the copy being built, so a post listed twice is taken once. With a fetch begun
        // at revision 5, the first copy is stamped 6, and the second is skipped because 6 > 5. A
        // stamp of exactly 5 predates the fetch and is replaced.
        const PostInteractionState &latest = next ? *next : current;
        if (latest.revisions.value(post.id) > fetchStartedAt)
            continue;
        if (!next)
            next = current;
        publishInto(*next, post);
    }
    if (next)
        setState(std::move(*next));
}

void PostInteractionCoordinator::refreshed(const FeedPost &post)
{
    if (isDisposed() || state().pendingLikes.contains(post.id))
        return;
    PostInteractionState next = state();
    publishInto(next, post);
    setState(std::move(next));
}

void PostInteractionCoordinator::commentCreated(const FeedPost &post)
{
    if (isDisposed())
        return;
    PostInteractionState next = state();
    // Counts from the overlay if it has an entry: a screen's stale copy with 3 comments and an
    // entry with 5 give 6, not 4.
    const FeedPost resolved = next.resolve(post);
    publishInto(next,
                resolved.copyWith(FeedPost::Changes{.commentCount = resolved.commentCount + 1}));
    setState(std::move(next));
}

void PostInteractionCoordinator::bookmarked(const FeedPost &post, bool isBookmarked)
{
    if (isDisposed())
        return;
    PostInteractionState next = state();
    publishInto(next, next.resolve(post).copyWith(FeedPost::Changes{.isBookmarked = isBookmarked}));
    setState(std::move(next));
}

QCoro::Task<> PostInteractionCoordinator::toggleLike(const FeedPost &post)
{
    if (isDisposed() || state().pendingLikes.contains(post.id))
        return finished();
    std::shared_ptr<FeedRepository> repository = ref().read(feedRepositoryProvider);
    const Ticket started = ticket();
    // Decides the direction from the overlay, so a stale copy shown as not liked still sends an
    // unlike when the entry is liked.
    const FeedPost current = state().resolve(post);
    PostInteractionState next = state();
    // Set before the request starts, so a second tap already finds the post pending. The revision
    // stays, as no entry changes yet.
    next.pendingLikes.insert(post.id);
    setState(std::move(next));
    return runToggle(this, started, std::move(repository), post, current);
}

QCoro::Task<> PostInteractionCoordinator::runToggle(PostInteractionCoordinator *self, Ticket ticket,
                                                    std::shared_ptr<FeedRepository> repository,
                                                    FeedPost given, FeedPost current)
{
    std::optional<FeedPost> confirmed;
    std::exception_ptr failure;
    try {
        FeedPost answer = co_await repository->setPostLiked(current, !current.isLiked);
        confirmed = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // The busy mark is cleared before a failure reaches the caller. For a stale ticket the answer
    // is dropped, but the failure is still thrown.
    if (stillCurrent(self, ticket))
        self->settleLike(given, confirmed);
    if (failure)
        std::rethrow_exception(failure);
}

void PostInteractionCoordinator::settleLike(const FeedPost &given,
                                            const std::optional<FeedPost> &confirmed)
{
    PostInteractionState next = state();
    next.pendingLikes.remove(given.id);
    if (confirmed) {
        // Resolved again, so a bookmark or comment made meanwhile survives.
        publishInto(next, next.resolve(given).copyWith(FeedPost::Changes{
                              .likeCount = confirmed->likeCount, .isLiked = confirmed->isLiked}));
    }
    setState(std::move(next));
}

} // namespace orvat
