#include "app_routes.h"

#include "framework/routing/route_location.h"
#include "framework/routing/route_state.h"

namespace orvat {

namespace {

QString decimal(qint64 value)
{
    return QString::number(value);
}

QString segment(const QString &text)
{
    return RouteLocation::encodeComponent(text);
}

QString withQuery(const QString &path, const QueryItems &query)
{
    if (query.isEmpty())
        return path;
    QStringList items;
    for (const auto &[key, value] : query)
        items << RouteLocation::encodeQueryComponent(key) + QLatin1Char('=') +
                     RouteLocation::encodeQueryComponent(value);
    return path + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

void addTrimmed(QueryItems &query, const QString &key, const std::optional<QString> &value)
{
    if (!value)
        return;
    const QString trimmed = value->trimmed();
    if (!trimmed.isEmpty())
        query.append({key, trimmed});
}

QString conversationPath(const QString &kind, const QString &conversationId,
                         const std::optional<QString> &title,
                         const std::optional<QString> &avatarUrl, std::optional<qint64> chatGroupId,
                         std::optional<GroupConversationReturnTarget> returnTarget)
{
    QueryItems query;
    if (chatGroupId)
        query.append({QStringLiteral("chat_group_id"), decimal(*chatGroupId)});
    addTrimmed(query, QStringLiteral("title"), title);
    addTrimmed(query, QStringLiteral("avatar_url"), avatarUrl);
    if (returnTarget)
        query.append(
            {QStringLiteral("return_to"), groupConversationReturnTargetName(*returnTarget)});
    return RouteLocation::build({QStringLiteral("conversations"), kind, conversationId}, query);
}

std::optional<QString> queryValue(const QString &location, const QString &key)
{
    const auto parsed = RouteLocation::parse(location);
    if (!parsed)
        return std::nullopt;
    for (const auto &[k, v] : parsed->query()) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

} // namespace

QString groupConversationReturnTargetName(GroupConversationReturnTarget target)
{
    switch (target) {
    case GroupConversationReturnTarget::messages:
        return QStringLiteral("messages");
    }
    return {};
}

QString AppRoutes::communityDetailPath(qint64 communityId)
{
    return QStringLiteral("/communities/") + decimal(communityId);
}

QString AppRoutes::communityReportTasksPath(qint64 communityId)
{
    return communityDetailPath(communityId) + QStringLiteral("/report-tasks");
}

QString AppRoutes::communityReportTaskDetailPath(qint64 communityId, qint64 caseId)
{
    return communityReportTasksPath(communityId) + QLatin1Char('/') + decimal(caseId);
}

QString AppRoutes::creatorDetailPath(qint64 creatorId, std::optional<qint64> chatProfileUserId)
{
    QString path = QStringLiteral("/creators/") + decimal(creatorId);
    if (chatProfileUserId && *chatProfileUserId > 0)
        path += QStringLiteral("?chat_user_id=") + decimal(*chatProfileUserId);
    return path;
}

QString AppRoutes::postDetailPath(qint64 postId)
{
    return QStringLiteral("/posts/") + decimal(postId);
}

QString AppRoutes::postDetailContextPath(qint64 postId, qint64 commentId)
{
    return withQuery(postDetailPath(postId), {{QStringLiteral("comment_id"), decimal(commentId)}});
}

QString AppRoutes::publicUserProfilePath(qint64 userId, ProfileOrigin from)
{
    QString path = QStringLiteral("/users/") + decimal(userId) + QStringLiteral("/profile");
    if (from == ProfileOrigin::Chat)
        path += QStringLiteral("?from=chat");
    return path;
}

QString AppRoutes::chatGroupDetailPath(qint64 chatGroupId)
{
    return QStringLiteral("/chat-groups/") + decimal(chatGroupId);
}

QString AppRoutes::chatGroupSettingsPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + QStringLiteral("/settings");
}

QString AppRoutes::inviteChatGroupFriendsPath(qint64 chatGroupId)
{
    return chatGroupDetailPath(chatGroupId) + QStringLiteral("/invite-friends");
}

QString AppRoutes::activityDetailPath(qint64 activityId)
{
    return QStringLiteral("/activities/") + decimal(activityId);
}

QString AppRoutes::announcementDetailPath(qint64 announcementId)
{
    return QStringLiteral("/announcements/") + decimal(announcementId);
}

QString AppRoutes::shareDeepLinkPath(const QString &shareToken)
{
    // The token comes from outside the app: one segment, whatever it holds.
    return QStringLiteral("/s/") + segment(shareToken);
}

QString AppRoutes::notificationCenterPath(const QString &tab)
{
    return withQuery(notifications, {{QStringLiteral("tab"), tab}});
}

QString AppRoutes::systemMessagesPath()
{
    return notificationCenterPath(QStringLiteral("notifications"));
}

QString AppRoutes::officialAnnouncementsPath()
{
    return notificationCenterPath(QStringLiteral("announcements"));
}

QString AppRoutes::searchResultsPath(const QString &keyword, const std::optional<QString> &scope)
{
    QueryItems query{{QStringLiteral("keyword"), keyword.trimmed()}};
    if (scope && *scope != QLatin1String("all"))
        query.append({QStringLiteral("scope"), *scope});
    return withQuery(searchResults, query);
}

QString AppRoutes::hallOfFamePath(const std::optional<QString> &category)
{
    if (!category || *category == QLatin1String("recommend"))
        return hallOfFame;
    return withQuery(hallOfFame, {{QStringLiteral("category"), *category}});
}

QString AppRoutes::publishPostPath(const PublishOptions &options)
{
    QueryItems query;
    if (options.postType == QStringLiteral("creator"))
        query.append({QStringLiteral("post_type"), QStringLiteral("creator")});
    if (options.communityId)
        query.append({QStringLiteral("community_id"), decimal(*options.communityId)});
    if (options.activityId)
        query.append({QStringLiteral("activity_id"), decimal(*options.activityId)});
    if (options.activityTopicId)
        query.append({QStringLiteral("activity_topic_id"), decimal(*options.activityTopicId)});
    if (options.activityTopicName && !options.activityTopicName->isEmpty())
        query.append({QStringLiteral("activity_topic_name"), *options.activityTopicName});
    return withQuery(publish, query);
}

QString AppRoutes::bookmarkGroupPath(const QString &groupId)
{
    return bookmarkGroups + QLatin1Char('/') + segment(groupId);
}

QString AppRoutes::companionBookingPath(const QString &bookingId)
{
    return companionBookings + QLatin1Char('/') + segment(bookingId);
}

QString AppRoutes::companionPaymentDetailPath(const QString &bookingId, const QString &paymentId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/payments/") + segment(paymentId);
}

QString AppRoutes::companionRefundDetailPath(const QString &bookingId, const QString &refundId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/refunds/") + segment(refundId);
}

QString AppRoutes::companionDisputeDetailPath(const QString &bookingId, const QString &disputeId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/disputes/") + segment(disputeId);
}

QString AppRoutes::companionChangeDetailPath(const QString &bookingId, const QString &changeId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/changes/") + segment(changeId);
}

QString AppRoutes::companionMessagesPath(const QString &bookingId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/messages");
}

QString AppRoutes::companionClaimProgressPath(const QString &bookingId)
{
    return companionBookingPath(bookingId) + QStringLiteral("/claim-progress");
}

QString AppRoutes::companionReservePath(const QString &productId)
{
    return QStringLiteral("/companion/products/") + segment(productId) + QStringLiteral("/reserve");
}

QString AppRoutes::companionRequestPath(const QString &requestId)
{
    return QStringLiteral("/companion/requests/") + segment(requestId);
}

QString AppRoutes::companionHistoryDetailPath(const QString &assignmentId)
{
    return companionProviderHistory + QLatin1Char('/') + segment(assignmentId);
}

QString AppRoutes::companionReplacementDetailPath(const QString &replacementId)
{
    return companionReplacements + QLatin1Char('/') + segment(replacementId);
}

QString AppRoutes::c2cConversationPath(const QString &conversationId,
                                       const std::optional<QString> &title,
                                       const std::optional<QString> &avatarUrl)
{
    return conversationPath(QStringLiteral("c2c"), conversationId, title, avatarUrl, std::nullopt,
                            std::nullopt);
}

QString AppRoutes::groupConversationPath(const QString &conversationId, qint64 chatGroupId,
                                         const std::optional<QString> &title,
                                         const std::optional<QString> &avatarUrl,
                                         std::optional<GroupConversationReturnTarget> returnTarget)
{
    return conversationPath(QStringLiteral("group"), conversationId, title, avatarUrl, chatGroupId,
                            returnTarget);
}

QString AppRoutes::c2cChatSettingsPath(const QString &conversationId, qint64 friendUserId,
                                       const QString &title, const QString &avatarUrl)
{
    QueryItems query{{QStringLiteral("friend_user_id"), decimal(friendUserId)}};
    addTrimmed(query, QStringLiteral("title"), title);
    addTrimmed(query, QStringLiteral("avatar_url"), avatarUrl);
    return RouteLocation::build(
        {QStringLiteral("c2c-conversations"), conversationId, QStringLiteral("settings")}, query);
}

std::optional<GroupConversationReturnTarget>
AppRoutes::groupConversationReturnTarget(const QString &location)
{
    if (queryValue(location, QStringLiteral("return_to")) == QStringLiteral("messages"))
        return GroupConversationReturnTarget::messages;
    return std::nullopt;
}

std::optional<qint64> AppRoutes::conversationChatGroupId(const QString &location)
{
    const auto text = queryValue(location, QStringLiteral("chat_group_id"));
    const auto value = text ? parseDecimalInteger(*text) : std::nullopt;
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

} // namespace orvat
