#pragma once

#include <QList>
#include <QString>

namespace orvat {

// The three category pages under "/mine/notifications", in display order.
enum class NotificationSettingsCategory { chat, interaction, system };

const QList<NotificationSettingsCategory> &notificationSettingsCategories();
// "聊天与好友提醒", "互动与社区通知", "系统与活动通知".
QString notificationSettingsCategoryTitle(NotificationSettingsCategory category);
// "/mine/notifications/chat" and its siblings.
QString notificationSettingsCategoryRoute(NotificationSettingsCategory category);
// "chat", "interaction", "system" (the rows' keys end with it).
QString notificationSettingsCategoryName(NotificationSettingsCategory category);

} // namespace orvat
