/*
 * Connects the notification preference interface to HTTP. The public overrides run as ordinary
 * functions that hand the client to static coroutines, so a running request uses its own reference
 * to the client and not this object.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "notification_preference_repository.h"

#include <memory>

namespace orvat {

class NetworkNotificationPreferenceRepository final : public NotificationPreferenceRepository
{
public:
    explicit NetworkNotificationPreferenceRepository(std::shared_ptr<NetworkClient> client);

    // The map of a `preferences` reply (exposed for the decoder's tests).
    static PreferenceMap decodePreferences(const nlohmann::json &data);

    QCoro::Task<PreferenceMap>
    fetchPreferences(std::optional<CancellationToken> cancelToken) override;
    // `version` should be the one last read for this key; it becomes the request's precondition.
    QCoro::Task<NotificationPreference>
    updatePreference(QString key, bool enabled, qint64 version,
                     std::optional<CancellationToken> cancelToken) override;

private:
    // Static, so that no suspended coroutine depends on `this`.
    static QCoro::Task<PreferenceMap> get(std::shared_ptr<NetworkClient> client,
                                        std::optional<CancellationToken> cancelToken);
    static QCoro::Task<NotificationPreference> put(std::shared_ptr<NetworkClient> client,
                                                   QString key, bool enabled, qint64 version,
                                                   std::optional<CancellationToken> cancelToken);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
