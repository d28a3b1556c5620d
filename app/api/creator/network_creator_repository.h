#pragma once

#include "app/api/client/network_client.h"
#include "creator_repository.h"

#include <functional>
#include <memory>

namespace orvat {

// True while the session that built a repository is still the current one.
using CreatorSessionCheck = std::function<bool()>;

// Reads are bound to the session that built the repository: refused once it
// ended, carrying its cancel token, and a reply arriving after it ended is
// never returned. Follow and entry-community writes are not bound.
class NetworkCreatorRepository final : public CreatorRepository
{
public:
    NetworkCreatorRepository(NetworkClient client, CreatorSessionCheck sessionCheck,
                             CancellationToken cancelToken);

    QCoro::Task<CreatorFollowMutationResult> setFollowing(CreatorSummary creator,
                                                          bool following) override;
    QCoro::Task<CursorPage<CreatorSummary>>
    fetchFollowedCreators(std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<CreatorSummary>> fetchCreators(CreatorListQuery query) override;
    QCoro::Task<CreatorDetail> fetchCreator(qint64 creatorId) override;
    QCoro::Task<CursorPage<FeedPost>> fetchCreatorPosts(qint64 creatorId,
                                                        std::optional<QString> cursor) override;
    QCoro::Task<EntryCommunity> enterEntryCommunity(qint64 creatorId) override;

    // The creator list's path with its query, keys in the service's order:
    // category, sort, featured, min_followers, max_followers, cursor.
    static QString creatorListPath(const CreatorListQuery &query);
    // The refusal of a read whose session ended (cancelled, "登录会话已结束").
    static ApiException sessionEnded();

    struct Session
    {
        NetworkClient client;
        CreatorSessionCheck isCurrent;
        CancellationToken cancelToken;

        void guard() const
        {
            if (!isCurrent())
                throw sessionEnded();
        }
    };

private:
    std::shared_ptr<Session> m_session;
};

} // namespace orvat
