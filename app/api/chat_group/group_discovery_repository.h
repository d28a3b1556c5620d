#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Finding a group by its group number, and whether a group can be found
// that way. Failures are the network client's ApiException; a stale group
// version comes back as the service's business error.
class GroupDiscoveryRepository
{
public:
    virtual ~GroupDiscoveryRepository() = default;

    // The group of that number, sent as given; nothing when none matches.
    virtual QCoro::Task<std::optional<ChatGroupSummary>> search(QString groupCode) = 0;
    // Switches the search by number; `groupVersion` goes in "If-Match".
    virtual QCoro::Task<ChatGroupDetail> update(qint64 groupId, bool enabled,
                                                qint64 groupVersion) = 0;
};

// One per session identity, on the network client.
std::shared_ptr<GroupDiscoveryRepository> makeGroupDiscoveryRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupDiscoveryRepository>>
    groupDiscoveryRepositoryProvider(makeGroupDiscoveryRepository);

} // namespace orvat
