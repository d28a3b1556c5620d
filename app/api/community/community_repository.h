#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class CommunityMembershipChange { join, leave };

// Communities on the REST service: the lists, one community, its posts, the
// viewer's membership and the cover. Every failure is an ApiException with
// the text users see; a `data` that is no object fails with
// "响应 data 必须是 JSON 对象". A blank cursor is not sent.
class CommunityRepository
{
public:
    virtual ~CommunityRepository() = default;

    // All communities, or those of one creator. Only the unfiltered list goes
    // through the display cache (section "discover", view "discover:communities").
    virtual QCoro::Task<CursorPage<CommunitySummary>>
    fetchCommunities(std::optional<qint64> creatorId = std::nullopt,
                     std::optional<QString> cursor = std::nullopt) = 0;
    // `scope`: "joined" or "created". Through the display cache like the
    // unfiltered list.
    virtual QCoro::Task<CursorPage<CommunitySummary>>
    fetchMyCommunities(QString scope, std::optional<QString> cursor = std::nullopt) = 0;
    virtual QCoro::Task<CommunitySummary> fetchCommunity(qint64 communityId) = 0;
    // `sort`: "hot", "latest" or "featured".
    virtual QCoro::Task<CursorPage<FeedPost>>
    fetchCommunityPosts(qint64 communityId, std::optional<QString> cursor = std::nullopt,
                        QString sort = QStringLiteral("latest")) = 0;
    // The community as the service's answer leaves it: the viewer joined (and
    // allowed to post) or not, the member count moved by one only when that
    // flag changed, never below 0. A join carries a fresh "Idempotency-Key".
    virtual QCoro::Task<CommunitySummary> setMembership(CommunitySummary community,
                                                        CommunityMembershipChange change) = 0;
    // Replaces the cover with an uploaded asset (sent trimmed), conditional on
    // the community's `version`; a stale version is refused by the service.
    virtual QCoro::Task<CommunitySummary> updateCover(CommunitySummary community,
                                                      QString coverAssetId) = 0;
};

// Over the session's shared REST client; no read guard of its own.
std::shared_ptr<CommunityRepository> makeCommunityRepository(Ref &ref);
inline const Provider<std::shared_ptr<CommunityRepository>>
    communityRepositoryProvider(makeCommunityRepository);

} // namespace orvat
