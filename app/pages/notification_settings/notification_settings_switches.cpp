/*
 * Turns a switch of the notification pages into its title, its row key or the toast text for a
 * failed save. The public functions draw their strings from one lookup, textOf, so a wording
 * change is made in one place. Only the failure text can come from elsewhere: the message of an
 * ApiException wins over the fixed text, except for the sound switch.
 */
#include "notification_settings_switches.h"

#include "app/core/errors/api_exception.h"

namespace orvat {

namespace {

struct SwitchText
{
    const char *title;
    const char *key;
    const char *failure;
};

// The switch has no default, so a compiler can warn when a new enumerator lacks its strings. The
// pointers refer to string literals, which outlive the returned struct.
SwitchText textOf(NotificationSwitch which)
{
    switch (which) {
    case NotificationSwitch::messageSound:
        return {"应用内提示音", "notification-message-sound-switch",
                "应用内提示音设置保存失败，请稍后重试"};
    case NotificationSwitch::groupMessage:
        return {"群消息提醒", "notification-group-message-switch",
                "群消息提醒设置保存失败，请稍后重试"};
    case NotificationSwitch::friendRequest:
        return {"好友申请与通过提醒", "notification-friend-request-switch",
                "推送设置保存失败，请稍后重试"};
    case NotificationSwitch::groupAffairs:
        return {"群邀请与管理通知", "notification-group-affairs-switch",
                "推送设置保存失败，请稍后重试"};
    case NotificationSwitch::like:
        return {"点赞通知", "", "保存失败，请稍后重试"};
    case NotificationSwitch::comment:
        return {"评论通知", "", "评论通知设置保存失败，请稍后重试"};
    case NotificationSwitch::newFollower:
        return {"新粉丝通知", "notification-new-follower-switch",
                "新粉丝通知设置保存失败，请稍后重试"};
    case NotificationSwitch::communityUpdate:
        return {"社区更新", "notification-community-update-switch",
                "社区更新设置保存失败，请稍后重试"};
    case NotificationSwitch::activityReminder:
        return {"站内活动提醒", "notification-activity-reminder-switch",
                "活动提醒设置保存失败，请稍后重试"};
    case NotificationSwitch::moderationResult:
        return {"审核结果", "notification-moderation-result-switch",
                "审核结果设置保存失败，请稍后重试"};
    case NotificationSwitch::announcementPush:
        return {"公告与活动推送", "notification-announcement-push-switch",
                "推送设置保存失败，请稍后重试"};
    case NotificationSwitch::securityPush:
        return {"账号安全提醒", "notification-security-push-switch",
                "推送设置保存失败，请稍后重试"};
    }
    // Reached only for a value outside the enumerators.
    return {"", "", "保存失败，请稍后重试"};
}

} // namespace

QString notificationSwitchTitle(NotificationSwitch which)
{
    return QString::fromUtf8(textOf(which).title);
}

QString notificationSwitchKey(NotificationSwitch which)
{
    return QString::fromUtf8(textOf(which).key);
}

QString notificationSwitchFailureText(NotificationSwitch which, std::exception_ptr failure)
{
    const QString fallback = QString::fromUtf8(textOf(which).failure);
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be ruled out first.
    if (which == NotificationSwitch::messageSound || !failure)
        return fallback;
    // An exception_ptr shows its type only when rethrown and caught.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // Trimming serves the test only: a blank message gives the fallback, any other is returned
        // with its spaces.
        if (!e.message().trimmed().isEmpty())
            return e.message();
    } catch (...) {
        // Not a service answer: the switch's own text stands.
    }
    return fallback;
}

} // namespace orvat
