#pragma once

#include "app/models/creator/creator_detail.h"
#include "app/models/creator/creator_follow_mutation_result.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The filters of the creator list; each goes out only when set.
struct CreatorListQuery
{
    std::optional<QString> category; // a home category code
    std::optional<QString> cursor;
    bool featured = false;
    std::optional<qint64> maximumFollowers;
    std::optional<qint64> minimumFollowers;
    // "comprehensive", "followers", "posts", "recent_activity" or "new_creator".
    std::optional<QString> sort;
};

// Creators ("UP 主") as the creator lists and homepages reach them. Failures
// are ApiException; a read whose session ended fails as cancelled,
// "登录会话已结束".
class CreatorRepository
{
public:
    virtual ~CreatorRepository() = default;

    // PUT (follow) or DELETE (unfollow) /me/followed-creators/{id}. Not bound
    // to the session: the caller checks its identity after the answer.
    virtual QCoro::Task<CreatorFollowMutationResult> setFollowing(CreatorSummary creator,
                                                                  bool following) = 0;
    virtual QCoro::Task<CursorPage<CreatorSummary>>
    fetchFollowedCreators(std::optional<QString> cursor) = 0;
    virtual QCoro::Task<CursorPage<CreatorSummary>> fetchCreators(CreatorListQuery query) = 0;
    virtual QCoro::Task<CreatorDetail> fetchCreator(qint64 creatorId) = 0;
    virtual QCoro::Task<CursorPage<FeedPost>> fetchCreatorPosts(qint64 creatorId,
                                                                std::optional<QString> cursor) = 0;
    // Joins the creator's entry community, with a fresh idempotency key per
    // call. Not bound to the session, as setFollowing.
    virtual QCoro::Task<EntryCommunity> enterEntryCommunity(qint64 creatorId) = 0;
};

} // namespace orvat
