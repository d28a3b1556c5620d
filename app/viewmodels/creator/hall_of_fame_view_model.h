#pragma once

#include "app/models/creator/creator_summary.h"
#include "app/models/creator/home_creator_filter_selection.h"
#include "app/models/feed/cursor_page.h"
#include "app/session/session_state.h"
#include "app/stores/creator/creator_follow_event.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class CreatorRepository;

// One hall list: a query and what has been read of it.
struct HallOfFameState
{
    HomeCreatorFilterSelection selection;
    QList<CreatorSummary> items; // the service's ranking order
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool isRefreshing = false;  // a first page is being read
    bool isLoadingMore = false; // a further page is being read
    std::optional<QString> message;
    bool loaded = false; // a first page was read at least once
    // The view model's query revision when this state was made: a list whose
    // revision is older than the published one is stale.
    qint64 queryRevision = 0;
    // Raised with every publication, so that a watcher hears of a change to
    // another tab's cached list (and asks pageFor again) even when the
    // active list itself is unchanged.
    qint64 publication = 0;

    // An empty member keeps the current value; `message` and `nextCursor`
    // hold an inner none to clear them. `selection` and `loaded` stay.
    struct Changes
    {
        std::optional<bool> hasMore;
        std::optional<bool> isLoadingMore;
        std::optional<bool> isRefreshing;
        std::optional<QList<CreatorSummary>> items;
        std::optional<std::optional<QString>> message;
        std::optional<std::optional<QString>> nextCursor;
        std::optional<qint64> queryRevision;
    };
    HallOfFameState copyWith(const Changes &changes) const;

    friend bool operator==(const HallOfFameState &, const HallOfFameState &) = default;
};

// The hall opened for a route category, in one session.
struct HallOfFameKey
{
    QString routeCategory; // as the route gave it; normalised by the view model
    SessionIdentity identity;

    friend bool operator==(const HallOfFameKey &, const HallOfFameKey &) = default;
};

size_t qHash(const HallOfFameKey &key, size_t seed = 0) noexcept;

// The hall of fame's creators, one cached list per query (category, sort,
// follower range); the published state is the active query's. A sort or
// range change drops every cached list and raises the query revision; a tab
// change alone keeps them. Follows are optimistic and single-flight per
// creator, and confirmed follows from anywhere in the session are laid over
// every list, including pages whose read began before the follow. After the
// session changes it publishes one empty state and then does nothing.
class HallOfFameViewModel : public AsyncNotifier<HallOfFameState>
{
public:
    explicit HallOfFameViewModel(HallOfFameKey key);

    // Makes `selection` (category normalised) the active query: a cached
    // list shows at once, a missing or never loaded one is read. Completes
    // when the read it started or joined ends; never fails.
    QCoro::Task<> applySelection(HomeCreatorFilterSelection selection);
    // A tab change: the active sort and range with another category.
    QCoro::Task<> selectCategory(std::optional<QString> category);
    // Reads the active query's first page again; nothing while one is read.
    QCoro::Task<> refresh();
    // Reads the page after the active list's cursor, once at a time.
    QCoro::Task<> loadMore();
    // Switches the follow of a creator of the active list. False when
    // nothing was done (own creator, unknown, session gone) or the switch
    // failed, which puts the card back; true when it is already under way.
    QCoro::Task<bool> toggleFollowing(qint64 creatorId);

    // The list of the tab for `category` under the active sort and range, if
    // read or being read; none after a session change.
    std::optional<HallOfFameState> pageFor(std::optional<QString> category) const;

    const HallOfFameKey &key() const { return m_key; }

protected:
    QCoro::Task<HallOfFameState> build() override;

private:
    struct Pending
    {
        qint64 followerCount = 0;
        bool following = false;
    };
    struct RunningLoad
    {
        qint64 token = 0;
        SharedTask<> task;
    };

    static QCoro::Task<CursorPage<CreatorSummary>> fetch(HallOfFameViewModel *self,
                                                         HomeCreatorFilterSelection selection,
                                                         std::optional<QString> cursor);
    static QCoro::Task<HallOfFameState> stopped(HallOfFameState state);
    static QCoro::Task<HallOfFameState> runBuild(HallOfFameViewModel *self, NotifierLifetime alive,
                                                 HomeCreatorFilterSelection selection,
                                                 quint64 generation);
    static QCoro::Task<> runLoad(HallOfFameViewModel *self, NotifierLifetime alive,
                                 HomeCreatorFilterSelection selection, qint64 token,
                                 quint64 generation, HallOfFameState shown);
    static QCoro::Task<> runLoadMore(HallOfFameViewModel *self, NotifierLifetime alive,
                                     HomeCreatorFilterSelection selection, QString cursor,
                                     qint64 token, quint64 generation);
    static QCoro::Task<bool> runToggle(HallOfFameViewModel *self, NotifierLifetime alive,
                                       CreatorSummary creator, bool following,
                                       qint64 optimisticCount);

    SharedTask<> load(const HomeCreatorFilterSelection &selection,
                      std::optional<HallOfFameState> previous);
    void write(const HallOfFameState &state, bool activate = false);
    void publish(HallOfFameState state);
    bool isLoadValid(const HomeCreatorQueryKey &key, qint64 token, quint64 generation) const;
    bool isStopped() const;
    std::optional<HallOfFameState> published() const;
    std::optional<CreatorSummary> findCreator(qint64 creatorId) const;
    void replaceCreator(qint64 creatorId, bool following, qint64 followerCount);
    void onFollowEvent(const CreatorFollowEvent &event);
    void onSessionChanged();
    void clearCaches();
    qint64 followSequence() const;

    const HallOfFameKey m_key;
    std::shared_ptr<CreatorRepository> m_repository;
    // Insertion-ordered: a creator is looked up in the lists in the order
    // they were first read.
    std::vector<HomeCreatorQueryKey> m_cacheOrder;
    QHash<HomeCreatorQueryKey, HallOfFameState> m_cache;
    QHash<HomeCreatorQueryKey, qint64> m_loadTokens;
    qint64 m_loadCounter = 0;
    QHash<HomeCreatorQueryKey, RunningLoad> m_runningLoads;
    QSet<qint64> m_followsInFlight;
    std::map<qint64, CreatorFollowEvent> m_followEvents; // by creator id
    std::map<qint64, Pending> m_pendingFollows;           // by creator id
    quint64 m_generation = 0;
    qint64 m_queryRevision = 0;
    qint64 m_publication = 0;
    bool m_closed = false; // its provider was disposed
    bool m_sessionChanged = false;
};

// Kept for the whole run, one per route category and session: coming back to
// the hall shows what was read.
inline const AsyncNotifierProviderFamily<HallOfFameViewModel, HallOfFameKey>
    hallOfFameViewModelProvider;

} // namespace orvat
