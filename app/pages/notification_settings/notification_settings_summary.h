#pragma once

#include "app/viewmodels/notification_settings/notification_preferences_view_model.h"
#include "app/viewmodels/notification_settings/notification_settings_category.h"
#include "app/viewmodels/notification_settings/notification_settings_controller.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_controller.h"
#include "framework/state/async_value.h"

#include <QString>

namespace orvat {

// What the notification pages show, read from the holders in one go.
struct NotificationSettingsSnapshot
{
    bool signedIn = false;
    AsyncValue<NotificationSettingsState> perKey;
    NotificationPreferencesState like;
    AsyncValue<PushQuietHoursState> push;
    AsyncValue<bool> sound;
};

// The value of a category row: "登录后设置", then what is being saved,
// loading or failed among the holders the category uses, then "部分不可用",
// "待同步" (chat only), and "全部开启", "全部关闭" or "部分开启".
QString notificationCategorySummary(NotificationSettingsCategory category,
                                    const NotificationSettingsSnapshot &snapshot);

// Whether the load-failure notice of the page (overview without a category)
// shows: one of the holders it uses failed.
bool notificationLoadFailed(std::optional<NotificationSettingsCategory> category,
                            const NotificationSettingsSnapshot &snapshot);

// The per-key holder failed (not while it reloads).
bool perKeyFailed(const NotificationSettingsSnapshot &snapshot);
bool pushFailed(const NotificationSettingsSnapshot &snapshot);
// The like holder carries an error.
bool likeFailed(const NotificationSettingsSnapshot &snapshot);

} // namespace orvat
