#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/models/notification/announcement.h"
#include "app/models/notification/message_center_summary.h"
#include "app/models/notification/notification_page.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// What a read-state change asks for; each part is sent only when it applies.
struct ReadStateChange
{
    // Sent as `notification_ids` when not empty.
    QList<qint64> notificationIds;
    // Sent as `all: true` when set.
    bool all = false;
    // Sent as `read_through_cursor` whenever given (even empty).
    std::optional<QString> readThroughCursor;
};

// The message centre on the REST service: counters, system notifications
// and official announcements. Failures are the network client's
// ApiException, passed on unchanged.
class NotificationRepository
{
public:
    virtual ~NotificationRepository() = default;
    // GET "/message-center/summary".
    virtual QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() = 0;
    // GET "/me/notifications"; an empty cursor is the first page.
    virtual QCoro::Task<NotificationPage>
    fetchNotifications(std::optional<QString> cursor = std::nullopt) = 0;
    // GET "/me/notifications/{id}".
    virtual QCoro::Task<NotificationItem> fetchNotification(qint64 id) = 0;
    // PATCH "/me/notifications/read-state".
    virtual QCoro::Task<ReadStateResult> markNotificationsRead(ReadStateChange change) = 0;
    // GET "/announcements"; an empty cursor is the first page.
    virtual QCoro::Task<CursorPage<AnnouncementSummary>>
    fetchAnnouncements(std::optional<QString> cursor = std::nullopt) = 0;
    // GET "/announcements/{id}".
    virtual QCoro::Task<AnnouncementDetail> fetchAnnouncement(qint64 id) = 0;
    // PUT "/announcements/{id}/read".
    virtual QCoro::Task<> markAnnouncementRead(qint64 id) = 0;
};

// A new repository for every sign-in and account.
std::shared_ptr<NotificationRepository> makeNotificationRepository(Ref &ref);
inline const Provider<std::shared_ptr<NotificationRepository>>
    notificationRepositoryProvider(makeNotificationRepository);

} // namespace orvat
