/*
 * Declares the REST-backed notification repository, whose calls share one NetworkClient. The
 * read-state body comes from a static helper that needs no client, so a ReadStateChange can be
 * turned into JSON without sending a request.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "notification_repository.h"

namespace orvat {

class NetworkNotificationRepository final : public NotificationRepository
{
public:
    explicit NetworkNotificationRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() override;
    // The std::nullopt default belongs to the base declaration, so a call through this type must
    // pass the cursor explicitly.
    QCoro::Task<NotificationPage> fetchNotifications(std::optional<QString> cursor) override;
    QCoro::Task<NotificationItem> fetchNotification(qint64 id) override;
    QCoro::Task<ReadStateResult> markNotificationsRead(ReadStateChange change) override;
    QCoro::Task<CursorPage<AnnouncementSummary>>
    fetchAnnouncements(std::optional<QString> cursor) override;
    QCoro::Task<AnnouncementDetail> fetchAnnouncement(qint64 id) override;
    QCoro::Task<> markAnnouncementRead(qint64 id) override;

    // The read-state body: `notification_ids`, `all`, `read_through_cursor`,
    // in this order and each only when it applies.
    static nlohmann::ordered_json readStateBody(const ReadStateChange &change);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
