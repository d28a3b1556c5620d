#pragma once

#include "app/models/creator/creator_summary.h"
#include "app/session/session_state.h"
#include "app/stores/creator/creator_follow_event.h"
#include "framework/state/provider.h"

#include <QList>
#include <QSet>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class CreatorRepository;

// The creator discovery screen: the creator of the week and the first page
// of new creators, never holding the weekly star twice.
struct TreasureCreatorsState
{
    std::optional<CreatorSummary> weeklyStar;
    QList<CreatorSummary> newCreators;
    // The session the lists were read for: a page shows another session's
    // lists as loading while the new ones come.
    SessionIdentity identity;

    friend bool operator==(const TreasureCreatorsState &, const TreasureCreatorsState &) = default;
};

// One for the whole run, so the lists survive leaving the page; rebuilt when
// the session identity or the creator client changes. Follow changes of the
// session from any screen are laid over the lists, also those confirmed while
// a build was reading.
class TreasureCreatorsViewModel : public AsyncNotifier<TreasureCreatorsState>
{
public:
    // Switches the follow state of a listed creator once the service
    // confirms it; a second call while one is in flight does nothing. A
    // failed request changes nothing and is rethrown.
    QCoro::Task<> toggleFollowing(qint64 creatorId);
    bool isFollowInFlight(qint64 creatorId) const { return m_inFlight.contains(creatorId); }

    // `state` after `event`: the creator's flag and count replaced wherever
    // it is listed; unchanged when it is not.
    static TreasureCreatorsState stateWithFollowEvent(TreasureCreatorsState state,
                                                      const CreatorFollowEvent &event);

protected:
    QCoro::Task<TreasureCreatorsState> build() override;

private:
    void applyFollowEvent(const CreatorFollowEvent &event);
    void replaceCreator(const CreatorSummary &creator);
    std::optional<CreatorSummary> listed(qint64 creatorId) const;

    static QCoro::Task<> switchFollow(TreasureCreatorsViewModel *self, NotifierLifetime alive,
                                      CreatorSummary creator, quint64 generation,
                                      SessionIdentity session,
                                      std::shared_ptr<CreatorRepository> repository);

    std::shared_ptr<CreatorRepository> m_repository;
    SessionIdentity m_session;
    quint64 m_generation = 0;
    QSet<qint64> m_inFlight;
    // The session's last event per creator, in the order first seen.
    QList<qint64> m_eventOrder;
    std::map<qint64, CreatorFollowEvent> m_events;
};

inline const AsyncNotifierProvider<TreasureCreatorsViewModel> treasureCreatorsViewModelProvider;

} // namespace orvat
