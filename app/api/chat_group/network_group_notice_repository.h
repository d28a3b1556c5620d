#pragma once

#include "app/api/client/network_client.h"
#include "app/models/chat_group/group_notice.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The notices of the groups the viewer owns or administers, 20 to a page, and
// a manager's decision on a join application. Arguments are checked before
// anything is sent; every other failure is the client's ApiException.
class NetworkGroupNoticeRepository
{
public:
    static constexpr int kPageSize = 20;

    explicit NetworkGroupNoticeRepository(std::shared_ptr<NetworkClient> client);

    // `section` must be pending or processed.
    QCoro::Task<GroupNoticePage<ManagedGroupApplicationNotice>>
    fetchApplicationNotices(GroupNoticeSection section, std::optional<QString> cursor,
                            std::optional<CancellationToken> cancelToken = std::nullopt);
    QCoro::Task<GroupNoticePage<ManagedGroupRemovalNotice>>
    fetchRemovalNotices(std::optional<QString> cursor,
                        std::optional<CancellationToken> cancelToken = std::nullopt);
    // `decision`: "approve" or "reject"; the caller's key goes as "Idempotency-Key".
    QCoro::Task<GroupNoticeDecisionResult>
    decideApplication(qint64 groupId, qint64 applicationId, QString decision,
                      QString idempotencyKey,
                      std::optional<CancellationToken> cancelToken = std::nullopt);

private:
    static QCoro::Task<Json> fetchSection(std::shared_ptr<NetworkClient> client,
                                          GroupNoticeSection section, std::optional<QString> cursor,
                                          std::optional<CancellationToken> cancelToken);
    static QCoro::Task<GroupNoticePage<ManagedGroupApplicationNotice>>
    applicationPage(QCoro::Task<Json> data);
    static QCoro::Task<GroupNoticePage<ManagedGroupRemovalNotice>>
    removalPage(QCoro::Task<Json> data);
    static QCoro::Task<GroupNoticeDecisionResult>
    postDecision(std::shared_ptr<NetworkClient> client, qint64 groupId, qint64 applicationId,
                 QString decision, QString idempotencyKey,
                 std::optional<CancellationToken> cancelToken);

    std::shared_ptr<NetworkClient> m_client;
};

// Rebuilt whenever the signed-in user changes.
std::shared_ptr<NetworkGroupNoticeRepository> makeGroupNoticeRepository(Ref &ref);
inline const Provider<std::shared_ptr<NetworkGroupNoticeRepository>>
    groupNoticeRepositoryProvider(makeGroupNoticeRepository);

} // namespace orvat
