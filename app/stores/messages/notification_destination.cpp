/*
 * Turns a notification into an app route through a fixed sequence of checks in which the first
 * match wins: the event type, then the comment context, then the target. One item can satisfy
 * several checks, so moving a check changes where such an item leads.
 */
#include "notification_destination.h"

#include "app/constants/routes/app_routes.h"

namespace orvat {

std::optional<QString> resolveNotificationDestination(const NotificationItem &item)
{
    static const QStringList securityEvents = {
        QStringLiteral("security.provider.bound"),
        QStringLiteral("security.new_device.login"),
        QStringLiteral("security.password.changed"),
    };
    if (item.eventType && securityEvents.contains(*item.eventType))
        return AppRoutes::mineSecurity;
    // A missing id counts as 0, so post 12 without a comment id falls through to the target
    // fields.
    if (item.contextPostId.value_or(0) > 0 && item.contextCommentId.value_or(0) > 0)
        return AppRoutes::postDetailContextPath(*item.contextPostId, *item.contextCommentId);
    // A missing, zero or negative id ends here, even for the types below whose route takes no id.
    const qint64 id = item.targetId.value_or(0);
    if (id <= 0 || !item.targetType)
        return std::nullopt;
    const QString &type = *item.targetType;
    if (type == QStringLiteral("companion_booking"))
        return AppRoutes::companionBookingPath(QString::number(id));
    if (type == QStringLiteral("companion_replacement"))
        return AppRoutes::companionReplacements;
    if (type == QStringLiteral("companion_delegate"))
        return AppRoutes::companionDelegates;
    if (type == QStringLiteral("creator_manager_invitation"))
        return AppRoutes::mineCreatorManagers;
    if (type == QStringLiteral("report"))
        return AppRoutes::mineReportPath(id);
    if (type == QStringLiteral("community_moderation_case"))
        return AppRoutes::contentDispositionPath(id);
    if (type == QStringLiteral("post"))
        return AppRoutes::postDetailPath(id);
    if (type == QStringLiteral("community"))
        return AppRoutes::communityDetailPath(id);
    if (type == QStringLiteral("announcement"))
        return AppRoutes::announcementDetailPath(id);
    if (type == QStringLiteral("activity"))
        return AppRoutes::activityDetailPath(id);
    if (type == QStringLiteral("creator"))
        return AppRoutes::creatorDetailPath(id);
    if (type == QStringLiteral("user"))
        return AppRoutes::publicUserProfilePath(id);
    // Types are compared exactly, case included; one without a branch above has no route.
    return std::nullopt;
}

} // namespace orvat
