#pragma once

#include "app/models/community/moderation_case.h"
#include "app/models/feed/cursor_page.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Community moderation: the managers' side (capabilities, holds, report
// tasks and their submissions) and the author's side (the outcome of the
// cases about one's own content). Keys of holds and submissions are the
// caller's: a retry of one user action passes the same key again.
class CommunityModerationRepository
{
public:
    virtual ~CommunityModerationRepository() = default;

    // GET /me/moderation-capabilities; true only for the JSON value true.
    virtual QCoro::Task<bool> enabled() = 0;
    virtual QCoro::Task<bool> canHide() = 0;
    // POST (v2) /communities/{id}/content-holds; the reply must be an object.
    virtual QCoro::Task<> hold(qint64 communityId, QString targetType, qint64 targetId,
                               QString idempotencyKey, QString reasonCode,
                               std::optional<QString> reasonNote) = 0;
    // GET (v2) /communities/{id}/report-tasks with `status` and, when given,
    // `cursor`.
    virtual QCoro::Task<CursorPage<ModerationCase>> tasks(qint64 communityId, QString status,
                                                          std::optional<QString> cursor) = 0;
    // GET (v2) /communities/{id}/report-tasks/{caseId}.
    virtual QCoro::Task<ModerationCase> task(qint64 communityId, qint64 caseId) = 0;
    // POST (v2) …/report-tasks/{caseId}/submissions; `action` "hide" or
    // "refer". Answers the updated case.
    virtual QCoro::Task<ModerationCase> submit(qint64 communityId, qint64 caseId, QString action,
                                               QString idempotencyKey, QString reasonCode,
                                               std::optional<QString> reasonNote) = 0;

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

    QCoro::Task<bool> enabled() override;
    QCoro::Task<bool> canHide() override;
    QCoro::Task<> hold(qint64 communityId, QString targetType, qint64 targetId,
                       QString idempotencyKey, QString reasonCode,
                       std::optional<QString> reasonNote) override;
    QCoro::Task<CursorPage<ModerationCase>> tasks(qint64 communityId, QString status,
                                                  std::optional<QString> cursor) override;
    QCoro::Task<ModerationCase> task(qint64 communityId, qint64 caseId) override;
    QCoro::Task<ModerationCase> submit(qint64 communityId, qint64 caseId, QString action,
                                       QString idempotencyKey, QString reasonCode,
                                       std::optional<QString> reasonNote) override;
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
