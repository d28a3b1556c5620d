#pragma once

#include <QString>
#include <exception>

namespace orvat {

// Every switch of the notification pages.
enum class NotificationSwitch {
    messageSound,
    groupMessage,
    friendRequest,
    groupAffairs,
    like,
    comment,
    newFollower,
    communityUpdate,
    activityReminder,
    moderationResult,
    announcementPush,
    securityPush,
};

QString notificationSwitchTitle(NotificationSwitch which);
// The row's objectName; empty for the like and comment switches, which have none.
QString notificationSwitchKey(NotificationSwitch which);

// The toast after a failed change of `which`: a REST failure's own message
// (never for the sound switch, which is kept on this device), else the
// switch's own text.
QString notificationSwitchFailureText(NotificationSwitch which, std::exception_ptr failure);

} // namespace orvat
