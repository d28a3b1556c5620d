#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The in-app notification switches stored per key under
// "/me/notification-preferences", one version per key.
class NotificationPreferenceRepository
{
public:
    // One switch of the per-key list.
    struct NotificationPreference
    {
        QString key;
        bool enabled = false;   // only JSON true or the number 1
        qint64 version = 0;     // 0 when absent or not an integer
        bool available = true;  // absent means available; else only true or 1
        std::optional<QDateTime> enabledSince;

        static NotificationPreference fromJson(const nlohmann::json &data);
        friend bool operator==(const NotificationPreference &,
                               const NotificationPreference &) = default;
    };
    using PreferenceMap = QHash<QString, NotificationPreference>;

    // "interaction_comment", "interaction_new_follower", "community_update",
    // "moderation_result", "activity_reminder", in that order.
    static const QStringList &supportedKeys();
    static bool isSupported(const QString &key);

    virtual ~NotificationPreferenceRepository() = default;

    // Only supported keys; a later entry replaces an earlier one of the same
    // key. FormatException "通知偏好列表格式无效" when `preferences` is no list.
    virtual QCoro::Task<PreferenceMap>
    fetchPreferences(std::optional<CancellationToken> cancelToken) = 0;
    // PUT under If-Match "\"<version>\"". ArgumentError "不支持的通知偏好"
    // (name "key") for a key outside the supported set, before any request.
    virtual QCoro::Task<NotificationPreference>
    updatePreference(QString key, bool enabled, qint64 version,
                     std::optional<CancellationToken> cancelToken) = 0;
};

// Fresh for every session identity.
std::shared_ptr<NotificationPreferenceRepository> makeNotificationPreferenceRepository(Ref &ref);
inline const Provider<std::shared_ptr<NotificationPreferenceRepository>>
    notificationPreferenceRepositoryProvider(makeNotificationPreferenceRepository);

} // namespace orvat
