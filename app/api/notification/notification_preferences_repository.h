#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace orvat {

// The like-notification switch ("interaction_like"), read from the same list
// as the per-key switches but written with a bare If-Match number.
class NotificationPreferencesRepository
{
public:
    // The like switch, decoded leniently: "1" counts as on.
    struct NotificationPreference
    {
        QString key;
        bool enabled = false;   // true, 1 or "1"
        bool available = false; // the same rule; absent means unavailable
        qint64 version = 0;     // from its text form; 0 when unreadable

        static NotificationPreference fromJson(const nlohmann::json &data);
        friend bool operator==(const NotificationPreference &,
                               const NotificationPreference &) = default;
    };

    static const QString &interactionLikeKey();

    virtual ~NotificationPreferencesRepository() = default;

    // FormatException "preferences must be a list" or
    // "interaction_like preference is missing".
    virtual QCoro::Task<NotificationPreference> fetchInteractionLike() = 0;
    // PUT ".../interaction_like" under If-Match "<version>" (no quotes).
    virtual QCoro::Task<NotificationPreference> updateInteractionLike(bool enabled,
                                                                      qint64 version) = 0;
};

// Watches only the REST client.
std::shared_ptr<NotificationPreferencesRepository> makeNotificationPreferencesRepository(Ref &ref);
inline const Provider<std::shared_ptr<NotificationPreferencesRepository>>
    notificationPreferencesRepositoryProvider(makeNotificationPreferencesRepository);

} // namespace orvat
