/*
 * Turns reports of on-screen creator ids into fetched cards and strips each card's label once it
 * expires. A report replaces m_visibleIds; runRound takes unread ids from it batch by batch,
 * publishes each answer as a new map and sets one timer for the earliest label due, whose callback
 * publishes again and sets the next. build, disposal and reset raise m_generation, which a round
 * compares after each wait to drop outdated answers. build has to run first, since it supplies the
 * clock and the repository.
 */
#include "hall_summary_view_model.h"

#include "app/api/creator/hall_summary_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <algorithm>

namespace orvat {

namespace {

using std::chrono::microseconds;

constexpr qsizetype kBatchSize = 20;

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

HallMonotonicClock makeHallMonotonicClock(Ref &ref)
{
    const std::shared_ptr<Clock> clock = ref.watch(clockProvider);
    const std::chrono::nanoseconds start = clock->monotonic();
    // Stopped with the provider: a reader left holding it sees time stand still.
    auto stoppedAt = std::make_shared<std::optional<microseconds>>();
    auto reading = [clock, start, stoppedAt]() -> microseconds {
        if (*stoppedAt)
            return **stoppedAt;
        return std::chrono::duration_cast<microseconds>(clock->monotonic() - start);
    };
    // reading() still runs live here, because stoppedAt is empty until its result is stored.
    ref.onDispose([stoppedAt, reading] { *stoppedAt = reading(); });
    return reading;
}

// Null for an unknown id. The pointer leads into m_cards, so a later put can invalidate it.
const HallCardData *HallSummaryMap::find(qint64 creatorId) const
{
    const auto at = m_index.constFind(creatorId);
    return at == m_index.cend() ? nullptr : &m_cards[*at];
}

void HallSummaryMap::put(HallCardData card)
{
    const qint64 id = card.summary.creatorId;
    const auto at = m_index.constFind(id);
    if (at != m_index.cend()) {
        m_cards[*at] = std::move(card);
        return;
    }
    // The size before the append is the new card's position; cards are never removed, so stored
    // positions stay right.
    m_index.insert(id, m_cards.size());
    m_cards.append(std::move(card));
}

HallSummaryViewModel::HallSummaryViewModel(HallSummaryKey key)
    : m_key(std::move(key))
{}

HallSummaryViewModel::~HallSummaryViewModel()
{
    m_expiry.cancel();
}

HallSummaryMap HallSummaryViewModel::build()
{
    m_disposed = false;
    // m_running is left alone: a round still waiting from before goes on with the new repository
    // once its old answer is dropped.
    ++m_generation;
    m_requested.clear();
    m_visibleIds.clear();
    cancelExpiry();
    m_clock = ref().watch(hallMonotonicClockProvider);
    // A new repository (another session or client) starts over, empty.
    m_repository = ref().watch(hallSummaryRepositoryProvider);
    ref().onDispose([this] {
        m_disposed = true;
        ++m_generation;
        cancelExpiry();
    });
    return HallSummaryMap();
}

bool HallSummaryViewModel::isValid() const
{
    if (m_disposed || isDisposed() || !m_active)
        return false;
    return ref().read(sessionIdentityProvider) == m_key.identity &&
           !ref().read(sessionTerminationBarrierProvider);
}

microseconds HallSummaryViewModel::now() const
{
    return m_clock ? m_clock() : microseconds(0);
}

// With 45 unread ids on screen, successive calls give 20, 20 and 5, then an empty batch that ends
// the round.
QList<qint64> HallSummaryViewModel::nextBatch() const
{
    QList<qint64> batch;
    for (const qint64 id : m_visibleIds) {
        if (m_requested.contains(id))
            continue;
        batch.append(id);
        if (batch.size() == kBatchSize)
            break;
    }
    return batch;
}

QCoro::Task<> HallSummaryViewModel::visible(QList<qint64> ids, bool includeActivity)
{
    if (!isValid())
        return nothing();
    m_visibleIds.clear();
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            m_visibleIds.append(id);
        }
    }
    // The new ids are already stored, so the running round finds them; it keeps the
    // includeActivity it began with.
    if (m_running)
        return nothing();
    m_running = true;
    return runRound(this, lifetime(), includeActivity);
}

void HallSummaryViewModel::reportVisible(QList<qint64> ids, bool includeActivity)
{
    spawn(visible(std::move(ids), includeActivity), QStringLiteral("hall.summaries.round"));
}

QCoro::Task<> HallSummaryViewModel::runRound(HallSummaryViewModel *self, NotifierLifetime alive,
                                             bool includeActivity)
{
    // Cleared however the round ends; `alive` keeps the object for it.
    struct Running
    {
        HallSummaryViewModel *self;
        ~Running() { self->m_running = false; }
    } running{self};

    while (alive && self->isValid()) {
        const QList<qint64> batch = self->nextBatch();
        if (batch.isEmpty())
            break;
        // Marked before the wait, so an id the answer leaves out is not asked for again either.
        for (const qint64 id : batch)
            self->m_requested.insert(id);
        const quint64 generation = self->m_generation;
        // Validity counts from before the request: sent at 10 s and valid for 30 s, a label ends
        // at 40 s, and an answer handled at 41 s is stored without it.
        const microseconds started = self->now();
        const std::shared_ptr<HallSummaryRepository> repository = self->m_repository;
        auto pending = repository->fetch(batch, includeActivity);
        const QList<HallSummary> summaries = co_await std::move(pending);
        // Continues instead of leaving: after a mere generation change the loop goes on with the
        // ids now visible, while its condition ends it if the model is no longer valid.
        if (!alive || !self->isValid() || generation != self->m_generation)
            continue;

        const QSet<qint64> asked(batch.cbegin(), batch.cend());
        // Copied after the wait, so labels that expired meanwhile stay removed.
        HallSummaryMap next = self->state();
        const microseconds reading = self->now();
        for (const HallSummary &summary : summaries) {
            if (!asked.contains(summary.creatorId))
                continue;
            const microseconds expiresAt = started + summary.validFor;
            if (expiresAt > reading)
                next.put({summary, expiresAt});
            else
                next.put({summary.withoutLabel(), expiresAt});
        }
        self->setState(std::move(next));
        self->scheduleExpiry();
    }
}

void HallSummaryViewModel::reset(bool active)
{
    ++m_generation;
    m_active = active;
    m_requested.clear();
    m_visibleIds.clear();
    cancelExpiry();
    setState(HallSummaryMap());
}

void HallSummaryViewModel::cancelExpiry()
{
    m_expiry.cancel();
    m_expiry = TimerHandle();
}

void HallSummaryViewModel::scheduleExpiry()
{
    cancelExpiry();
    if (isDisposed())
        return;
    std::optional<microseconds> earliest;
    for (const HallCardData &card : state()) {
        // Cards without a label are passed over, otherwise a stripped card would set the timer
        // again at once, endlessly.
        if (card.summary.recentLoginLabel && (!earliest || card.expiresAt < *earliest))
            earliest = card.expiresAt;
    }
    if (!earliest)
        return;
    // An overdue label gives 0; one due in 1,500 microseconds gives a 2 ms delay below.
    const microseconds wait = std::max(microseconds(0), *earliest - now());
    // Rounded up, so the timer never fires before the label is due.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(wait);
    // Held weakly so a waiting timer does not keep the view model alive.
    std::weak_ptr<const detail::NotifierBase> weak = weak_from_this();
    m_expiry = ref().read(clockProvider)->singleShot(delay, [this, weak] {
        const auto owner = weak.lock();
        if (!owner || isDisposed())
            return;
        expire();
    });
}

void HallSummaryViewModel::expire()
{
    if (!isValid())
        return;
    const microseconds reading = now();
    HallSummaryMap next;
    for (const HallCardData &card : state()) {
        // A card due exactly now loses its label, as in runRound.
        if (card.expiresAt > reading)
            next.put(card);
        else
            next.put({card.summary.withoutLabel(), card.expiresAt});
    }
    setState(std::move(next));
    scheduleExpiry();
}

} // namespace orvat
