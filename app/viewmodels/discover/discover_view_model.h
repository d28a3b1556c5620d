#pragma once

#include "app/api/client/display_cache_loader.h"
#include "app/models/feed/cursor_page.h"
#include "app/session/session_state.h"
#include "discover_tab_state.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class CommunityRepository;
class FeedRepository;
struct CreatorFollowEvent;

// Whose discover tab it is: the signed-in user id and the session store's
// generation, compared with the identity a follow event carries. A new
// sign-in is a new key even for the same user.
SessionIdentity discoverSessionKeyOf(Ref &ref);
inline const Provider<SessionIdentity> discoverSessionKeyProvider(discoverSessionKeyOf);

// The discover tab's state: the discovery feed, the following feed and the
// community lists, each with its first page, paging, refresh and notice. It
// folds in follow changes and interactions made elsewhere, and joins or
// leaves communities. A new session key (or an invalidation) starts it empty,
// and answers of earlier work are dropped: each sub-tab's newest request
// wins.
//
// The calls never fail: failures land in the state as the tab's `message`.
// A widget hands the returned task to spawn().
class DiscoverViewModel : public Notifier<DiscoverViewState>
{
public:
    // Loads the selected sub-tab unless it has loaded, is loading, or shows a
    // notice (a failed first load waits for the user's retry).
    QCoro::Task<> ensureInitialLoad();
    // Switches sub-tabs (numbers outside 0..2 are ignored), loading one that
    // never loaded and reloading one a follow change made stale.
    QCoro::Task<> selectTab(int tab);
    // Reloads the selected sub-tab; a background one shows no refreshing
    // state. A pull-to-refresh passes StoredCopies::Skip.
    QCoro::Task<> refresh(bool background = false, StoredCopies stored = StoredCopies::Serve);
    // Appends the selected sub-tab's next page.
    QCoro::Task<> loadMore();
    // Joins or leaves a community the community sub-tab lists; one request
    // per community at a time.
    QCoro::Task<> toggleCommunityMembership(qint64 communityId);
    // Takes the like, comment and bookmark state of a post changed elsewhere,
    // also into pages still in flight.
    void syncPostInteractions(const FeedPost &post);

    // A follow change left the sub-tab behind the service.
    bool isStale(int tab) const { return m_stale.contains(tab); }

protected:
    DiscoverViewState build() override;

private:
    // What a request must still match when its answer lands.
    struct Request
    {
        NotifierLifetime alive;
        quint64 epoch = 0;
        SessionIdentity key;
        int tab = 0;
        quint64 token = 0;
        // Interactions and follow changes after this one are newer than the answer.
        qint64 interactionsSeen = 0;
        qint64 followsSeen = 0;
    };
    struct Recorded
    {
        FeedPost post;
        qint64 sequence = 0;
    };
    struct FollowRecord
    {
        bool isFollowing = false;
        qint64 sequence = 0;
    };
    enum class CommunityList { all, joined };

    static QCoro::Task<> loadFeed(DiscoverViewModel *self, Request request, bool refresh,
                                  StoredCopies stored);
    static QCoro::Task<> loadCommunities(DiscoverViewModel *self, Request request, bool refresh);
    static QCoro::Task<> loadNextPage(DiscoverViewModel *self, Request request, QString cursor);
    static QCoro::Task<> changeMembership(DiscoverViewModel *self, NotifierLifetime alive,
                                          quint64 epoch, SessionIdentity key,
                                          CommunitySummary community);
    static QCoro::Task<CursorPage<FeedPost>>
    fetchFeed(DiscoverViewModel *self, int tab, std::optional<QString> cursor, StoredCopies stored);
    // The first page of a feed; nothing when it failed. `retry`: once more at
    // once after a lost connection or a time-out.
    static QCoro::Task<std::optional<CursorPage<FeedPost>>>
    readFirstFeedPage(DiscoverViewModel *self, Request request, bool retry, StoredCopies stored);
    // Nothing when the read failed.
    static QCoro::Task<std::optional<CursorPage<CommunitySummary>>>
    readCommunityList(DiscoverViewModel *self, Request request, CommunityList list, bool retry);
    static QCoro::Task<> nothing();

    // Starts a request of `tab`: a new token supersedes the earlier ones.
    Request begin(int tab);
    bool isCurrent(const Request &request) const;
    // Static: a load resumed after the view model has gone calls it to find
    // that out, and a member call on a destroyed object is itself undefined.
    static bool sameSession(const DiscoverViewModel *self, const NotifierLifetime &alive,
                            quint64 epoch, const SessionIdentity &key);
    void publish(int tab, const DiscoverTabState &state);
    QCoro::Task<> load(int tab, bool refresh, bool background,
                       StoredCopies stored = StoredCopies::Serve);
    // `posts` with what happened to them since `request` began.
    QList<FeedPost> withNewerChanges(QList<FeedPost> posts, const Request &request) const;
    void onFollowEvent(const CreatorFollowEvent &event);

    SessionIdentity m_key;
    quint64 m_epoch = 0;
    quint64 m_nextToken = 0;
    QHash<int, quint64> m_tokens;
    QSet<int> m_stale;
    qint64 m_interactionSequence = 0;
    QHash<qint64, Recorded> m_interactions;
    qint64 m_followSequence = 0;
    QHash<qint64, FollowRecord> m_follows; // by creator id
};

// Kept for the whole run, so the tab keeps its content while the user is
// elsewhere; the sign-out invalidates it.
inline const NotifierProvider<DiscoverViewModel> discoverViewModelProvider;

} // namespace orvat
