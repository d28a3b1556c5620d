#pragma once

#include "app/api/client/network_client.h"
#include "app/models/activity/activity_detail.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The activities of the service. It keeps no state; failures arrive as the
// network client's ApiException, unchanged.
class ActivityRepository
{
public:
    explicit ActivityRepository(std::shared_ptr<NetworkClient> client);

    // GET /activities/{id}, never through the display cache.
    QCoro::Task<ActivityDetail> fetchDetail(qint64 activityId);

private:
    std::shared_ptr<NetworkClient> m_client;
};

// On the shared network client; rebuilt whenever the client is.
std::shared_ptr<ActivityRepository> makeActivityRepository(Ref &ref);
inline const Provider<std::shared_ptr<ActivityRepository>>
    activityRepositoryProvider(makeActivityRepository);

// One activity per id, kept after its page closes: leaving and reopening
// shows it without a request until the member is invalidated or the
// repository changes.
QCoro::Task<ActivityDetail> loadActivityDetail(Ref ref, qint64 activityId);
inline const FutureProviderFamily<ActivityDetail, qint64>
    activityDetailProvider(loadActivityDetail);

} // namespace orvat
