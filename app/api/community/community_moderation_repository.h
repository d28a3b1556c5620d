#pragma once

#include "app/models/community/moderation_case.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The author's side of community moderation: the outcome of the cases about
// one's own content. The managers' side (holds, report tasks, submissions)
// joins this client with the community pages.
class CommunityModerationRepository
{
public:
    virtual ~CommunityModerationRepository() = default;

    // GET /me/content-dispositions for one post: the newest case, or nothing.
    // Never fails: a failed lookup is nothing too, so it shows no error.
    virtual QCoro::Task<std::optional<ModerationCase>> disposition(qint64 postId) = 0;
    // GET /me/content-dispositions/{id}; fails with ApiException, and with
    // "响应 data 必须是 JSON 对象" for a `data` that is no object.
    virtual QCoro::Task<ModerationCase> dispositionById(qint64 caseId) = 0;
};

class NetworkClient;

class NetworkCommunityModerationRepository final : public CommunityModerationRepository
{
public:
    explicit NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<std::optional<ModerationCase>> disposition(qint64 postId) override;
    QCoro::Task<ModerationCase> dispositionById(qint64 caseId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// On the shared network client; rebuilt whenever the client is.
std::shared_ptr<CommunityModerationRepository> makeCommunityModerationRepository(Ref &ref);
inline const Provider<std::shared_ptr<CommunityModerationRepository>>
    communityModerationRepositoryProvider(makeCommunityModerationRepository);

} // namespace orvat
