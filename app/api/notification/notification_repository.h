#pragma once

#include "app/models/notification/message_center_summary.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The message centre on the REST service. Failures are the network
// client's ApiException, passed on unchanged.
class NotificationRepository
{
public:
    virtual ~NotificationRepository() = default;
    // GET "/message-center/summary".
    virtual QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() = 0;
};

// A new repository for every sign-in and account.
std::shared_ptr<NotificationRepository> makeNotificationRepository(Ref &ref);
inline const Provider<std::shared_ptr<NotificationRepository>>
    notificationRepositoryProvider(makeNotificationRepository);

} // namespace orvat
