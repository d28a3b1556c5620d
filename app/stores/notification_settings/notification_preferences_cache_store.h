#pragma once

#include "app/api/notification/notification_preferences_repository.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The like switch as last seen, one entry per account, so the page shows
// something before the service answers.
class NotificationPreferencesCacheStore
{
public:
    using LikePreference = NotificationPreferencesRepository::NotificationPreference;

    virtual ~NotificationPreferencesCacheStore() = default;
    // None when absent; an entry that is unreadable or another account's is
    // deleted and reads as none.
    virtual QCoro::Task<std::optional<LikePreference>> read(qint64 accountId) = 0;
    virtual QCoro::Task<> write(qint64 accountId, LikePreference preference) = 0;
    virtual QCoro::Task<> clearAccount(qint64 accountId) = 0;
};

// A JSON string in the device preferences under
// "orvat_notification_preferences_v1_" + the account id.
class SharedPreferencesNotificationPreferencesCacheStore final
    : public NotificationPreferencesCacheStore
{
public:
    explicit SharedPreferencesNotificationPreferencesCacheStore(Preferences preferences);

    static QString key(qint64 accountId);

    QCoro::Task<std::optional<LikePreference>> read(qint64 accountId) override;
    QCoro::Task<> write(qint64 accountId, LikePreference preference) override;
    QCoro::Task<> clearAccount(qint64 accountId) override;

private:
    static QCoro::Task<std::optional<LikePreference>> load(Preferences preferences,
                                                           qint64 accountId);
    static QCoro::Task<> store(Preferences preferences, qint64 accountId,
                               LikePreference preference);
    static QCoro::Task<> drop(Preferences preferences, qint64 accountId);

    Preferences m_preferences;
};

std::shared_ptr<NotificationPreferencesCacheStore>
makeNotificationPreferencesCacheStore(Ref &ref);
inline const Provider<std::shared_ptr<NotificationPreferencesCacheStore>>
    notificationPreferencesCacheStoreProvider(makeNotificationPreferencesCacheStore);

} // namespace orvat
