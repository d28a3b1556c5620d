#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Whether a group's messages ask for read receipts. Failures are the
// network client's ApiException; a stale group version comes back as the
// service's business error.
class GroupReadReceiptRepository
{
public:
    virtual ~GroupReadReceiptRepository() = default;

    // `groupVersion` goes in "If-Match".
    virtual QCoro::Task<ChatGroupDetail> update(qint64 groupId, bool enabled,
                                                qint64 groupVersion) = 0;
};

// One per session identity, on the network client.
std::shared_ptr<GroupReadReceiptRepository> makeGroupReadReceiptRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupReadReceiptRepository>>
    groupReadReceiptRepositoryProvider(makeGroupReadReceiptRepository);

} // namespace orvat
