/*
 * Ties the interface for the like switch to HTTP, keeping no state besides the client; the version
 * therefore travels through the caller from fetch to update.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "notification_preferences_repository.h"

#include <memory>

namespace orvat {

class NetworkNotificationPreferencesRepository final : public NotificationPreferencesRepository
{
public:
    explicit NetworkNotificationPreferencesRepository(std::shared_ptr<NetworkClient> client);

    // The like entry of a `preferences` reply (exposed for the decoder's tests).
    static NotificationPreference decodeInteractionLike(const nlohmann::json &data);

    QCoro::Task<NotificationPreference> fetchInteractionLike() override;
    // `version` comes from an entry read earlier, and the returned entry carries the one to use
    // for the next change.
    QCoro::Task<NotificationPreference> updateInteractionLike(bool enabled,
                                                              qint64 version) override;

private:
    static QCoro::Task<NotificationPreference> get(std::shared_ptr<NetworkClient> client);
    static QCoro::Task<NotificationPreference> put(std::shared_ptr<NetworkClient> client,
                                                   bool enabled, qint64 version);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
