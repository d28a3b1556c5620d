#pragma once

#include "app/models/creator/creator_detail.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "app/session/session_state.h"
#include "app/stores/creator/creator_follow_event.h"
#include "feed_post_merge.h"
#include "paged_post_list.h"
#include "framework/state/provider.h"

#include <QHash>
#include <functional>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class CommunityRepository;
class CreatorRepository;

// One creator's homepage: the detail, the creator's posts and the posts of
// the creator's community, each list with its paging.
struct CreatorDetailViewState
{
    CreatorDetail detail;
    PagedPostList posts;
    std::optional<QString> nextPostsCursor;
    bool hasMorePosts = false;
    PagedPostList communityPosts;
    std::optional<QString> nextCommunityPostsCursor;
    bool hasMoreCommunityPosts = false;
    bool loadingMorePosts = false;
    bool loadingMoreCommunityPosts = false;
    bool followSubmitting = false;
    // The last request for more posts failed.
    bool postsLoadError = false;
    bool communityLoadError = false;

    // The entry community, else the first listed community, else none.
    std::optional<qint64> communityId() const;

    friend bool operator==(const CreatorDetailViewState &,
                           const CreatorDetailViewState &) = default;
};

// The state behind a creator homepage, bound to the session it was built in.
// It pages both lists, switches the follow optimistically and folds in the
// follow changes the rest of the app publishes for this creator.
class CreatorDetailViewModel : public AsyncNotifier<CreatorDetailViewState>
{
public:
    explicit CreatorDetailViewModel(qint64 creatorId);

    // Reloads everything; a failure restores the shown value and reaches the
    // caller. Does nothing while a refresh runs or the first load does.
    QCoro::Task<> refresh();
    // The next page of either list; they never throw: a failure only sets
    // the list's error flag.
    QCoro::Task<> loadMorePosts();
    QCoro::Task<> loadMoreCommunityPosts();
    // Flips the follow at once and confirms it with the service; a failure
    // puts the summary back and reaches the caller.
    QCoro::Task<> toggleFollow();
    // Joins the creator's entry community and reloads the homepage; throws
    // on failure.
    QCoro::Task<EntryCommunity> enterCommunity();

    qint64 creatorId() const { return m_creatorId; }

protected:
    QCoro::Task<CreatorDetailViewState> build() override;

private:
    enum class List { posts, community };

    static QCoro::Task<CreatorDetailViewState> load(CreatorDetailViewModel *self, Ref ref,
                                                    quint64 generation);
    static QCoro::Task<> runRefresh(CreatorDetailViewModel *self, NotifierLifetime alive,
                                    SessionIdentity identity,
                                    std::optional<CreatorDetailViewState> previous);
    static QCoro::Task<> runLoadMore(CreatorDetailViewModel *self, NotifierLifetime alive,
                                     List list, quint64 generation, SessionIdentity identity,
                                     qint64 ownerId, QString cursor);
    static QCoro::Task<> runToggle(CreatorDetailViewModel *self, NotifierLifetime alive,
                                   SessionIdentity identity, CreatorSummary before, bool target,
                                   qint64 optimisticCount);
    static QCoro::Task<EntryCommunity> runEnter(CreatorDetailViewModel *self,
                                                NotifierLifetime alive, qint64 creatorId);

    QCoro::Task<> loadMore(List list);
    std::optional<CreatorDetailViewState> currentValue() const;
    void checkRead(const Ref &ref) const;
    void onFollowEvent(const CreatorFollowEvent &event);
    QCoro::Task<CursorPage<FeedPost>> fetchPage(List list, qint64 ownerId,
                                                std::optional<QString> cursor);

    const qint64 m_creatorId;
    SessionIdentity m_identity;
    std::shared_ptr<CreatorRepository> m_creators;
    std::shared_ptr<CommunityRepository> m_communities;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    std::optional<CreatorFollowEvent> m_lastFollowEvent;
    std::function<bool()> m_readCheck;
    FeedPostMerge m_posts;
    FeedPostMerge m_communityPosts;
};

// Kept for the whole run: reopening a homepage shows the kept state at once.
// Runs the creator read check first, like the creator repository's reads.
QCoro::Task<CreatorDetail> loadCreatorPublicDetail(Ref ref, qint64 creatorId);
inline const FutureProviderFamily<CreatorDetail, qint64>
    creatorPublicDetailProvider(loadCreatorPublicDetail);

// Kept for the whole run, one per creator id.
inline const AsyncNotifierProviderFamily<CreatorDetailViewModel, qint64>
    creatorDetailViewModelProvider;


} // namespace orvat
