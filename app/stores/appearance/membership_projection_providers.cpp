/*
 * Loads a user's membership projection and loads it again when its lifetime ends.
 * loadMembershipPublicProjection() watches the session and picks a path: the signed-in user's own
 * projection goes through the shared, caching MembershipProjectionTask, another user's through a
 * direct repository fetch. Both paths arm a one-shot timer that invalidates the provider and is
 * cancelled on dispose. Failed, expired or abandoned loads yield the empty projection, so callers
 * have no error to handle.
 */
#include "membership_projection_providers.h"

#include "app/api/appearance/membership_public_projection_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"

#include <algorithm>

namespace orvat {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::optional<qint64> signedInUserId(const SessionIdentity &identity)
{
    if (!identity.userId)
        return std::nullopt;
    bool ok = false;
    const qint64 id = identity.userId->toLongLong(&ok);
    // Text that is not a number, zero and negative ids all count as no usable id.
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

// Rounded up, so a timer never fires before the lifetime ended.
milliseconds timerDelay(nanoseconds remaining)
{
    // A remainder of 1.5 ms becomes 2 ms, and exactly 2 ms stays 2 ms. The lower bound of 1 ms
    // covers a remainder that is zero or negative.
    return std::max(milliseconds(1),
                    duration_cast<milliseconds>(remaining + milliseconds(1) - nanoseconds(1)));
}

QCoro::Task<MembershipPublicProjection>
fetchProjection(std::shared_ptr<MembershipPublicProjectionRepository> repository, qint64 userId)
{
    // Both parameters are taken by value, so the coroutine's frame holds the repository itself
    // until the fetch ends.
    co_return co_await repository->fetch(userId);
}

QCoro::Task<MembershipPublicProjection> loadOtherProjection(Ref ref, qint64 userId)
{
    const std::shared_ptr<MembershipPublicProjectionRepository> repository =
        ref.watch(membershipPublicProjectionRepositoryProvider);
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    // Taken before the request, so time in flight counts against the lifetime: 30 s of lifetime
    // after a 2 s read leaves 28 s.
    const nanoseconds started = clock->monotonic();
    MembershipPublicProjection projection;
    try {
        projection = co_await repository->fetch(userId);
    } catch (...) {
        co_return MembershipPublicProjection::empty();
    }
    // The provider may have been disposed during the fetch; a timer armed after that would have
    // nothing to refresh.
    if (!ref.mounted())
        co_return MembershipPublicProjection::empty();
    const nanoseconds remaining = projection.lifetime - (clock->monotonic() - started);
    if (remaining <= nanoseconds::zero())
        co_return MembershipPublicProjection::empty();
    // The earlier limit wins: with 5 minutes left the re-read comes after 60 s, with 20 s left
    // after 20 s.
    const TimerHandle timer = clock->singleShot(
        std::min(timerDelay(remaining), milliseconds(membershipProjectionRecheck)),
        [ref] { ref.invalidateSelf(); });
    ref.onDispose([timer] { timer.cancel(); });
    co_return projection;
}

QCoro::Task<MembershipPublicProjection>
loadOwnProjection(Ref ref, std::shared_ptr<MembershipProjectionTask> task)
{
    std::optional<MembershipPublicProjection> read;
    const std::optional<nanoseconds> held = task->remainingLifetime();
    // A held value whose lifetime has run out forces a new read. With no value yet this is false,
    // and read() fetches anyway because nothing is fresh.
    const bool expired = task->value() && held && *held <= nanoseconds::zero();
    try {
        read = co_await task->read(false, expired);
    } catch (...) {
        // No fresh read: a projection still in date stands in below, else none shows.
    }
    if (!ref.mounted())
        co_return MembershipPublicProjection::empty();
    // Measured again after the await, because a successful read restarts the age of the value.
    const std::optional<nanoseconds> remaining = task->remainingLifetime();
    if (!read && task->value() && remaining && *remaining > nanoseconds::zero())
        read = task->value();

    // A read made elsewhere (a save's forced read) shows here at once.
    const std::weak_ptr<MembershipProjectionTask> weak = task;
    const std::optional<MembershipPublicProjection> shown = task->value();
    // The listener holds the task weakly, since the task stores the listener and a shared pointer
    // would keep it alive through itself. It rebuilds only for a valid value other than the one
    // seen here, so markStale() alone does not trigger it.
    const int listener = task->addListener([ref, weak, shown] {
        const auto alive = weak.lock();
        if (alive && alive->valid() && alive->value() != shown)
            ref.invalidateSelf();
    });
    ref.onDispose([weak, listener] {
        if (const auto alive = weak.lock())
            alive->removeListener(listener);
    });

    // Checked after the listener is in place, so even an empty result is replaced once a later
    // read brings a value.
    if (task->disposed() || !task->current() || !read || !remaining ||
        *remaining <= nanoseconds::zero())
        co_return MembershipPublicProjection::empty();
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    // The value is marked stale before the rebuild, so that the next read() goes to the repository
    // instead of the cache.
    const TimerHandle timer = clock->singleShot(timerDelay(*remaining), [ref, weak] {
        if (const auto alive = weak.lock())
            alive->markStale();
        ref.invalidateSelf();
    });
    ref.onDispose([timer] { timer.cancel(); });
    co_return *read;
}

} // namespace

std::shared_ptr<MembershipProjectionTask> makeOwnMembershipProjectionTask(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const std::optional<qint64> userId = signedInUserId(identity);
    if (!userId)
        return nullptr;
    const std::shared_ptr<MembershipPublicProjectionRepository> repository =
        ref.watch(membershipPublicProjectionRepositoryProvider);
    // The session check runs long after this function has returned, so it captures the container
    // and not the Ref reference. The container must outlive the task.
    ProviderContainer *container = &ref.container();
    const qint64 id = *userId;
    // The identity seen now is compared with the session's identity at each check, so a read begun
    // in one session is refused in the next. No Equal is passed, so projections are compared with
    // ==.
    auto task = std::make_shared<MembershipProjectionTask>(
        ref.read(clockProvider),
        [container, identity] { return container->read(sessionIdentityProvider) == identity; },
        [repository, id] { return fetchProjection(repository, id); },
        [](const MembershipPublicProjection &projection) -> std::optional<nanoseconds> {
            return projection.lifetime;
        });
    // Holders of the shared pointer keep a usable object, but its reads now fail with
    // MembershipStateError, which loadOwnProjection() turns into the empty projection.
    ref.onDispose([task] { task->dispose(); });
    return task;
}

QCoro::Task<MembershipPublicProjection> loadMembershipPublicProjection(Ref ref, qint64 userId)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const std::optional<qint64> own = signedInUserId(identity);
    // Only a missing session id stops the load here. An id that is present but not a positive
    // number gives no own projection, yet other users' projections still load.
    if (!identity.userId || userId <= 0)
        co_return MembershipPublicProjection::empty();
    if (own && *own == userId) {
        const std::shared_ptr<MembershipProjectionTask> task =
            ref.watch(ownMembershipProjectionTaskProvider);
        if (!task)
            co_return MembershipPublicProjection::empty();
        co_return co_await loadOwnProjection(ref, task);
    }
    co_return co_await loadOtherProjection(ref, userId);
}

MembershipPublicProjection
resolvedMembershipProjection(const AsyncValue<MembershipPublicProjection> &entry,
                             const std::shared_ptr<MembershipProjectionTask> &ownTask, bool ownUser)
{
    // The task's value takes precedence over the provider entry. Once it has expired the answer is
    // empty, without falling back to the entry, which may hold the same outdated value.
    if (ownUser && ownTask && ownTask->value()) {
        const std::optional<nanoseconds> remaining = ownTask->remainingLifetime();
        if (remaining && *remaining > nanoseconds::zero())
            return *ownTask->value();
        return MembershipPublicProjection::empty();
    }
    // A re-read at the end of a window keeps the last value in view: the
    // decoration would otherwise blink off every minute while shown.
    if (!ownUser && entry.hasError())
        return MembershipPublicProjection::empty();
    if (const MembershipPublicProjection *value = entry.valueOrNull())
        return *value;
    return MembershipPublicProjection::empty();
}

} // namespace orvat
