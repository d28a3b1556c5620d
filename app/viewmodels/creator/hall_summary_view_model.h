#pragma once

#include "app/models/creator/hall_summary.h"
#include "app/session/session_state.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class HallSummaryRepository;

// Time elapsed since the provider was first made, on the app clock's steady
// side: never backwards, unaffected by the wall clock.
using HallMonotonicClock = std::function<std::chrono::microseconds()>;
HallMonotonicClock makeHallMonotonicClock(Ref &ref);
inline const Provider<HallMonotonicClock> hallMonotonicClockProvider(makeHallMonotonicClock);

// Which hall list a summary instance serves. `identity` is the session
// identity when the caller made the key: the instance works only while it is
// still the current one.
struct HallSummaryKey
{
    QString key;
    SessionIdentity identity;

    friend bool operator==(const HallSummaryKey &, const HallSummaryKey &) = default;
    // Hidden: a qHash in the namespace would hide Qt's for the members.
    friend size_t qHash(const HallSummaryKey &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.key, k.identity.generation, k.identity.userId.has_value(),
                          k.identity.userId.value_or(QString()));
    }
};

// Cards by creator id, in the order they were first put; a replaced card
// keeps its place.
class HallSummaryMap
{
public:
    using const_iterator = QList<HallCardData>::const_iterator;

    const HallCardData *find(qint64 creatorId) const;
    bool contains(qint64 creatorId) const { return m_index.contains(creatorId); }
    bool isEmpty() const { return m_cards.isEmpty(); }
    qsizetype size() const { return m_cards.size(); }
    const_iterator begin() const { return m_cards.cbegin(); }
    const_iterator end() const { return m_cards.cend(); }

    void put(HallCardData card);

    friend bool operator==(const HallSummaryMap &a, const HallSummaryMap &b)
    {
        return a.m_cards == b.m_cards;
    }

private:
    QList<HallCardData> m_cards;
    QHash<qint64, qsizetype> m_index;
};

// The hall summaries of one list: the page reports which creator ids are on
// screen; this reads the unread ones in batches of 20, one request at a time,
// each creator once per generation, and drops each sign-in label when its
// validity has run out. Results of an older generation, a changed session or
// a reset are never applied.
class HallSummaryViewModel : public Notifier<HallSummaryMap>
{
public:
    explicit HallSummaryViewModel(HallSummaryKey key);
    ~HallSummaryViewModel() override;

    // The ids on screen now, in order (replacing the last report). Starts a
    // read round unless one is running, which then takes the new ids up at
    // its next batch. Ends when the round it started ends, at once otherwise;
    // a failed read fails it (its batch is not read again this generation).
    QCoro::Task<> visible(QList<qint64> ids, bool includeActivity);
    // visible(), detached: a failure only goes to the log.
    void reportVisible(QList<qint64> ids, bool includeActivity);
    // Forgets every card and read; `active` false stops all reads and
    // expiries until a reset with true.
    void reset(bool active = true);

    const HallSummaryKey &key() const { return m_key; }
    bool isRunning() const { return m_running; }

protected:
    HallSummaryMap build() override;

private:
    bool isValid() const;
    std::chrono::microseconds now() const;
    QList<qint64> nextBatch() const;
    void scheduleExpiry();
    void expire();
    void cancelExpiry();

    static QCoro::Task<> runRound(HallSummaryViewModel *self, NotifierLifetime alive,
                                  bool includeActivity);

    const HallSummaryKey m_key;
    HallMonotonicClock m_clock;
    std::shared_ptr<HallSummaryRepository> m_repository;
    QSet<qint64> m_requested;
    QList<qint64> m_visibleIds;
    TimerHandle m_expiry;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_disposed = false;
    bool m_active = true;
};

// Disposed with its last listener: a page holds its list's instance.
inline const NotifierProviderFamily<HallSummaryViewModel, HallSummaryKey>
    hallSummaryViewModelProvider(AutoDispose);

} // namespace orvat
