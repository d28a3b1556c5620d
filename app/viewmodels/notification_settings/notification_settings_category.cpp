/*
 * Maps the notification settings categories to their titles, routes and short names, and lists
 * them in a fixed order. A new category needs an entry in the list and a case in each of the three
 * switches.
 */
#include "notification_settings_category.h"

#include "app/constants/routes/app_routes.h"

namespace orvat {

const QList<NotificationSettingsCategory> &notificationSettingsCategories()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order callers iterate in.
    static const QList<NotificationSettingsCategory> all{
        NotificationSettingsCategory::chat,
        NotificationSettingsCategory::interaction,
        NotificationSettingsCategory::system,
    };
    return all;
}

QString notificationSettingsCategoryTitle(NotificationSettingsCategory category)
{
    switch (category) {
    case NotificationSettingsCategory::chat:
        return QStringLiteral("聊天与好友提醒");
    case NotificationSettingsCategory::interaction:
        return QStringLiteral("互动与社区通知");
    // Leaves the switch for the return below, which also gives a value outside the enum a title.
    // Without a default label, compilers can warn about a category that has no case.
    case NotificationSettingsCategory::system:
        break;
    }
    return QStringLiteral("系统与活动通知");
}

QString notificationSettingsCategoryRoute(NotificationSettingsCategory category)
{
    switch (category) {
    case NotificationSettingsCategory::chat:
        return AppRoutes::mineNotificationsChat;
    case NotificationSettingsCategory::interaction:
        return AppRoutes::mineNotificationsInteraction;
    // Takes the final return as in the title switch, so an unknown value leads to the system page.
    case NotificationSettingsCategory::system:
        break;
    }
    return AppRoutes::mineNotificationsSystem;
}

// The rows' keys depend on these strings, so they are not display text and must stay distinct.
QString notificationSettingsCategoryName(NotificationSettingsCategory category)
{
    switch (category) {
    case NotificationSettingsCategory::chat:
        return QStringLiteral("chat");
    case NotificationSettingsCategory::interaction:
        return QStringLiteral("interaction");
    case NotificationSettingsCategory::system:
        break;
    }
    return QStringLiteral("system");
}

} // namespace orvat
