/*
 * Loads a featured creator and a list of new ones, and lays follow changes over both, whether they
 * come from its own toggle or from the follow coordinator. build() listens before it reads, stores
 * the session's events and replays the ones newer than its start over the fetched lists. A toggle
 * waits for the repository's answer, writes it into the lists and then publishes it to the
 * coordinator. The generation, raised by every build, lets an older build or toggle notice that it
 * was overtaken.
 */
#include "treasure_creators_view_model.h"

#include "app/api/creator/creator_repository_provider.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"

#include <algorithm>
#include <exception>

namespace orvat {

namespace {

// Taking one from 0 stays at 0, and adding one at the upper limit stays at the limit.
qint64 clampedCount(qint64 count)
{
    return std::clamp<qint64>(count, 0, kMaxDerivedFollowerCount);
}

CreatorSummary followed(const CreatorSummary &creator, bool following, qint64 count)
{
    CreatorSummary::Changes changes;
    changes.isFollowing = following;
    changes.followerCount = count;
    return creator.copyWith(changes);
}

TreasureCreatorsState replaced(TreasureCreatorsState state, const CreatorSummary &creator)
{
    if (state.weeklyStar && state.weeklyStar->id == creator.id)
        state.weeklyStar = creator;
    // The loop runs to the end, so an id that occurs more than once is replaced at each place.
    for (CreatorSummary &entry : state.newCreators) {
        if (entry.id == creator.id)
            entry = creator;
    }
    return state;
}

std::optional<CreatorSummary> find(const TreasureCreatorsState &state, qint64 creatorId)
{
    if (state.weeklyStar && state.weeklyStar->id == creatorId)
        return state.weeklyStar;
    for (const CreatorSummary &entry : state.newCreators) {
        if (entry.id == creatorId)
            return entry;
    }
    return std::nullopt;
}

// toggleFollowing is no coroutine itself, so its early exit needs a finished task to hand back.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

QCoro::Task<TreasureCreatorsState> TreasureCreatorsViewModel::build()
{
    const quint64 generation = ++m_generation;
    m_session = ref().watch(sessionIdentityProvider);
    // Cleared before listening starts, so events of an earlier build or session are not replayed
    // over the new lists.
    m_events.clear();
    m_eventOrder.clear();
    m_repository = ref().watch(creatorRepositoryProvider);
    ref().listen(creatorFollowCoordinatorProvider,
                 [this](const CreatorFollowCoordinatorState *,
                        const CreatorFollowCoordinatorState &next) {
                     if (!next.event || next.event->identity != m_session)
                         return;
                     const CreatorFollowEvent event = *next.event;
                     // A repeated creator keeps its first place in the order while the map takes
                     // the newer event, so each id is replayed once, with its last event.
                     if (!m_events.contains(event.creatorId))
                         m_eventOrder.append(event.creatorId);
                     m_events.insert_or_assign(event.creatorId, event);
                     // With no value yet this does nothing; the stored event then reaches the
                     // lists through the replay at the end of build().
                     applyFollowEvent(event);
                 });
    // Read before the requests go out: with a start of 7, event 8 is replayed, while event 7 came
    // before the reads and is not.
    const qint64 startSequence = ref().read(creatorFollowCoordinatorProvider).sequence;

    // Both reads go out before either is awaited.
    CreatorListQuery featuredQuery;
    featuredQuery.featured = true;
    CreatorListQuery newQuery;
    newQuery.sort = QStringLiteral("new_creator");
    // A local copy, since a newer build may assign m_repository while this one is suspended.
    const std::shared_ptr<CreatorRepository> repository = m_repository;
    auto featuredRead = repository->fetchCreators(featuredQuery);
    auto newRead = repository->fetchCreators(newQuery);
    // Both reads are awaited even when the first one fails, and the first failure is the one
    // rethrown.
    std::exception_ptr failure;
    std::optional<CursorPage<CreatorSummary>> featured;
    std::optional<CursorPage<CreatorSummary>> fresh;
    try {
        featured = co_await std::move(featuredRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        fresh = co_await std::move(newRead);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);

    TreasureCreatorsState result;
    result.identity = m_session;
    if (!featured->items.isEmpty())
        result.weeklyStar = featured->items.first();
    for (const CreatorSummary &creator : fresh->items) {
        if (!result.weeklyStar || creator.id != result.weeklyStar->id)
            result.newCreators.append(creator);
    }
    // A newer build cleared the events; its own result is the one kept.
    if (generation != m_generation || isDisposed())
        co_return result;
    for (const qint64 creatorId : m_eventOrder) {
        const CreatorFollowEvent &event = m_events.at(creatorId);
        if (event.sequence > startSequence)
            result = stateWithFollowEvent(std::move(result), event);
    }
    co_return result;
}

TreasureCreatorsState TreasureCreatorsViewModel::stateWithFollowEvent(TreasureCreatorsState state,
                                                                      const CreatorFollowEvent &event)
{
    const std::optional<CreatorSummary> creator = find(state, event.creatorId);
    if (!creator)
        return state;
    qint64 count = creator->followerCount;
    // A count in the event is taken as it is. Without one, the count moves only if the flag does:
    // a follow event turns an unfollowed creator's 12 into 13, and the same event again leaves 13.
    if (event.followerCount)
        count = *event.followerCount;
    else if (creator->isFollowing != event.isFollowing)
        count = clampedCount(count + (event.isFollowing ? 1 : -1));
    return replaced(std::move(state), followed(*creator, event.isFollowing, count));
}

void TreasureCreatorsViewModel::applyFollowEvent(const CreatorFollowEvent &event)
{
    const TreasureCreatorsState *current = state().valueOrNull();
    if (!current)
        return;
    setValue(stateWithFollowEvent(*current, event));
}

void TreasureCreatorsViewModel::replaceCreator(const CreatorSummary &creator)
{
    const TreasureCreatorsState *current = state().valueOrNull();
    if (!current)
        return;
    setValue(replaced(*current, creator));
}

std::optional<CreatorSummary> TreasureCreatorsViewModel::listed(qint64 creatorId) const
{
    const TreasureCreatorsState *current = state().valueOrNull();
    if (!current)
        return std::nullopt;
    return find(*current, creatorId);
}

QCoro::Task<> TreasureCreatorsViewModel::toggleFollowing(qint64 creatorId)
{
    const std::optional<CreatorSummary> creator = listed(creatorId);
    if (!creator || m_inFlight.contains(creatorId))
        return nothing();
    // Marked before the request starts, so a second call for this creator returns early while the
    // first is pending.
    m_inFlight.insert(creatorId);
    // The generation, session and repository are passed as they are now, to be compared with the
    // current ones after the await.
    return switchFollow(this, lifetime(), *creator, m_generation, m_session, m_repository);
}

QCoro::Task<> TreasureCreatorsViewModel::switchFollow(TreasureCreatorsViewModel *self,
                                                      NotifierLifetime alive,
                                                      CreatorSummary creator, quint64 generation,
                                                      SessionIdentity session,
                                                      std::shared_ptr<CreatorRepository> repository)
{
    // The mark goes however the switch ends; `alive` keeps the object for it.
    struct InFlight
    {
        TreasureCreatorsViewModel *self;
        qint64 id;
        ~InFlight() { self->m_inFlight.remove(id); }
    } inFlight{self, creator.id};

    auto pending = repository->setFollowing(creator, !creator.isFollowing);
    const CreatorFollowMutationResult answer = co_await std::move(pending);
    // After a rebuild or a change of session the answer belongs to older lists, so it is neither
    // shown nor published.
    if (!alive || generation != self->m_generation ||
        self->ref().read(sessionIdentityProvider) != session)
        co_return;
    // Counted from the creator as it was at the call: from 12, a confirmed unfollow gives 11, and
    // an answer that reports no change keeps 12.
    qint64 count = creator.followerCount;
    if (answer.changed)
        count = clampedCount(count + (answer.isFollowing ? 1 : -1));
    // The lists change before the event goes out, so if it comes back through the listener without
    // a count, the flag already matches and the count does not move twice.
    self->replaceCreator(followed(creator, answer.isFollowing, count));
    self->ref()
        .read(creatorFollowCoordinatorProvider.notifier())
        .publish(creator.id, session, answer.isFollowing, count);
}

} // namespace orvat
