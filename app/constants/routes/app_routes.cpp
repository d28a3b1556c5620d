/*
 * Builds the location strings that pages navigate to and reads two query values back out of them.
 * Ids become decimal text, optional values become query items, and fillIn puts both into a path
 * pattern, leaving the joining to RouteLocation::build. The conversation builders meet in
 * conversationPath, which fixes the order of their query items. The readers go the other way
 * through queryValue, so a key changed on one side must change on the other. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "app_routes.h"

#include "app_route_patterns.h"

#include "framework/routing/route_location.h"
#include "framework/routing/route_state.h"

namespace orvat {

namespace {

namespace P = AppRoutePatterns;

// QString::number ignores the locale, so 1234567 becomes "1234567" without separators. A negative
// value keeps its minus sign.
QString decimal(qint64 value)
{
    return QString::number(value);
}

// `pattern` with its ":name" segments filled, in order, with `values` (each
// one encoded as one segment), then `query`.
QString fillIn(const QString &pattern, const QStringList &values, const QueryItems &query = {})
{
    // SkipEmptyParts drops the empty piece before the leading slash, so "/a/:x/b" becomes a, :x
    // and b.
    QStringList segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Placeholders are filled by position, not by name: with "/a/:x/b/:y" and the values 7 and 9,
    // x takes 7 and y takes 9. A fixed path with no values keeps its segments unchanged.
    qsizetype next = 0;
    for (QString &segment : segments) {
        if (segment.startsWith(QLatin1Char(':')))
            segment = values.at(next++);
    }
    // Catches surplus values, in debug builds only. Too few values break the precondition of
    // values.at, whose index must be in range. Only the count is compared, so swapped values go
    // unnoticed.
    Q_ASSERT(next == values.size());
    return RouteLocation::build(segments, query);
}

// Absent and blank values are treated alike: neither adds an item. A plain QString argument
// converts to an optional that holds it.
void addTrimmed(QueryItems &query, const QString &key, const std::optional<QString> &value)
{
    if (!value)
        return;
    const QString trimmed = value->trimmed();
    if (!trimmed.isEmpty())
        query.append({key, trimmed});
}

// Shared by c2cConversationPath and groupConversationPath. The kind fills the pattern's first
// placeholder and the conversation id its second.
QString conversationPath(const QString &kind, const QString &conversationId,
                         const std::optional<QString> &title,
                         const std::optional<QString> &avatarUrl, std::optional<qint64> chatGroupId,
                         std::optional<GroupConversationReturnTarget> returnTarget)
{
    QueryItems query;
    // Tests presence, not range: a group id of 0 is written as chat_group_id=0, which
    // conversationChatGroupId then reads as no id.
    if (chatGroupId)
        query.append({QStringLiteral("chat_group_id"), decimal(*chatGroupId)});
    addTrimmed(query, QStringLiteral("title"), title);
    addTrimmed(query, QStringLiteral("avatar_url"), avatarUrl);
    if (returnTarget)
        query.append(
            {QStringLiteral("return_to"), groupConversationReturnTargetName(*returnTarget)});
    return fillIn(P::conversation, {kind, conversationId}, query);
}

// Gives nullopt both for a location that does not parse and for a missing key; a listed key with
// an empty value gives an empty string.
std::optional<QString> queryValue(const QString &location, const QString &key)
{
    const auto parsed = RouteLocation::parse(location);
    if (!parsed)
        return std::nullopt;
    // The first match wins, so a repeated key yields its earliest item. Keys are compared exactly,
    // case included.
    for (const auto &[k, v] : parsed->query()) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

} // namespace

// A new enumerator needs a case here and a matching comparison in groupConversationReturnTarget,
// or its location will not read back.
QString groupConversationReturnTargetName(GroupConversationReturnTarget target)
{
    // Without a default label, compilers that check enum switches can warn about an enumerator
    // left out.
    switch (target) {
    case GroupConversationReturnTarget::messages:
        return QStringLiteral("messages");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString AppRoutes::communityDetailPath(qint64 communityId)
{
    return fillIn(P::communityDetail, {decimal(communityId)});
}

QString AppRoutes::communityReportTasksPath(qint64 communityId)
{
    return fillIn(P::communityReportTasks, {decimal(communityId)});
}

// The community id fills the first placeholder and the case id the second; both are numbers, so a
// swap would still build a plausible path.
QString AppRoutes::communityReportTaskDetailPath(qint64 communityId, qint64 caseId)
{
    return fillIn(P::communityReportTaskDetail, {decimal(communityId), decimal(caseId)});
}

// Only the optional id is range checked: 0, a negative number and nullopt all give a location
// without a query, while creatorId is written as passed.
QString AppRoutes::creatorDetailPath(qint64 creatorId, std::optional<qint64> chatProfileUserId)
{
    QueryItems query;
    if (chatProfileUserId && *chatProfileUserId > 0)
        query.append({QStringLiteral("chat_user_id"), decimal(*chatProfileUserId)});
    return fillIn(P::creatorDetail, {decimal(creatorId)}, query);
}

QString AppRoutes::postDetailPath(qint64 postId)
{
    return fillIn(P::postDetail, {decimal(postId)});
}

// Uses the pattern of postDetailPath, so the two locations share a path and differ only in the
// query.
QString AppRoutes::postDetailContextPath(qint64 postId, qint64 commentId)
{
    return fillIn(P::postDetail, {decimal(postId)},
                {{QStringLiteral("comment_id"), decimal(commentId)}});
}

QString AppRoutes::publicUserProfilePath(qint64 userId, ProfileOrigin from)
{
    QueryItems query;
    if (from == ProfileOrigin::Chat)
        query.append({QStringLiteral("from"), QStringLiteral("chat")});
    return fillIn(P::publicUserProfile, {decimal(userId)}, query);
}

QString AppRoutes::chatGroupDetailPath(qint64 chatGroupId)
{
    return fillIn(P::chatGroupDetail, {decimal(chatGroupId)});
}

QString AppRoutes::chatGroupSettingsPath(qint64 chatGroupId)
{
    return fillIn(P::chatGroupSettings, {decimal(chatGroupId)});
}

QString AppRoutes::inviteChatGroupFriendsPath(qint64 chatGroupId)
{
    return fillIn(P::inviteChatGroupFriends, {decimal(chatGroupId)});
}

QString AppRoutes::activityDetailPath(qint64 activityId)
{
    return fillIn(P::activityDetail, {decimal(activityId)});
}

QString AppRoutes::announcementDetailPath(qint64 announcementId)
{
    return fillIn(P::announcementDetail, {decimal(announcementId)});
}

QString AppRoutes::mineReportPath(qint64 reportId)
{
    return fillIn(P::mineReport, {decimal(reportId)});
}

QString AppRoutes::contentDispositionPath(qint64 caseId)
{
    return fillIn(P::contentDisposition, {decimal(caseId)});
}

QString AppRoutes::shareDeepLinkPath(const QString &shareToken)
{
    // The token comes from outside the app: one segment, whatever it holds.
    return fillIn(P::shareDeepLink, {shareToken});
}

// The constant has no placeholders, so the value list is empty and the tab goes into the query as
// passed.
QString AppRoutes::notificationCenterPath(const QString &tab)
{
    return fillIn(notifications, {}, {{QStringLiteral("tab"), tab}});
}

// The word is a tab value here, giving tab=notifications; it is not the path constant of the same
// name.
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
    // An exact comparison: "all" is dropped, but "All" or an empty scope stays. The keyword item
    // above is written even when trimming leaves it empty.
    if (scope && *scope != QLatin1String("all"))
        query.append({QStringLiteral("scope"), *scope});
    return fillIn(searchResults, {}, query);
}

QString AppRoutes::hallOfFamePath(const std::optional<QString> &category)
{
    // Both cases return the same constant, so the default category has a single location.
    if (!category || *category == QLatin1String("recommend"))
        return hallOfFame;
    return fillIn(hallOfFame, {}, {{QStringLiteral("category"), *category}});
}

// Each option is judged on its own, so a topic name can appear without a topic id. The order of
// the items is fixed by the order of these tests.
QString AppRoutes::publishPostPath(const PublishOptions &options)
{
    QueryItems query;
    // An absent post type compares unequal to the string, so nullopt needs no test of its own.
    if (options.postType == QStringLiteral("creator"))
        query.append({QStringLiteral("post_type"), QStringLiteral("creator")});
    if (options.communityId)
        query.append({QStringLiteral("community_id"), decimal(*options.communityId)});
    if (options.activityId)
        query.append({QStringLiteral("activity_id"), decimal(*options.activityId)});
    if (options.activityTopicId)
        query.append({QStringLiteral("activity_topic_id"), decimal(*options.activityTopicId)});
    // Only an empty name is dropped; the text is not trimmed, unlike the values that pass through
    // addTrimmed.
    if (options.activityTopicName && !options.activityTopicName->isEmpty())
        query.append({QStringLiteral("activity_topic_name"), *options.activityTopicName});
    return fillIn(publish, {}, query);
}

QString AppRoutes::bookmarkGroupPath(const QString &groupId)
{
    return fillIn(P::bookmarkGroup, {groupId});
}

QString AppRoutes::companionBookingPath(const QString &bookingId)
{
    return fillIn(P::companionBooking, {bookingId});
}

// The booking id fills the first placeholder and the record's own id the second; the refund,
// dispute and change builders below keep that order.
QString AppRoutes::companionPaymentDetailPath(const QString &bookingId, const QString &paymentId)
{
    return fillIn(P::companionPaymentDetail, {bookingId, paymentId});
}

QString AppRoutes::companionRefundDetailPath(const QString &bookingId, const QString &refundId)
{
    return fillIn(P::companionRefundDetail, {bookingId, refundId});
}

QString AppRoutes::companionDisputeDetailPath(const QString &bookingId, const QString &disputeId)
{
    return fillIn(P::companionDisputeDetail, {bookingId, disputeId});
}

QString AppRoutes::companionChangeDetailPath(const QString &bookingId, const QString &changeId)
{
    return fillIn(P::companionChangeDetail, {bookingId, changeId});
}

QString AppRoutes::companionMessagesPath(const QString &bookingId)
{
    return fillIn(P::companionMessages, {bookingId});
}

QString AppRoutes::companionClaimProgressPath(const QString &bookingId)
{
    return fillIn(P::companionClaimProgress, {bookingId});
}

QString AppRoutes::companionReservePath(const QString &productId)
{
    return fillIn(P::companionReserve, {productId});
}

QString AppRoutes::companionRequestPath(const QString &requestId)
{
    return fillIn(P::companionRequest, {requestId});
}

QString AppRoutes::companionHistoryDetailPath(const QString &assignmentId)
{
    return fillIn(P::companionHistoryDetail, {assignmentId});
}

QString AppRoutes::companionReplacementDetailPath(const QString &replacementId)
{
    return fillIn(P::companionReplacementDetail, {replacementId});
}

// Passes no group id and no return target, so both readers below find nothing in the query.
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

// The friend's id is written whatever its value; a blank title or avatar URL adds no item.
QString AppRoutes::c2cChatSettingsPath(const QString &conversationId, qint64 friendUserId,
                                       const QString &title, const QString &avatarUrl)
{
    QueryItems query{{QStringLiteral("friend_user_id"), decimal(friendUserId)}};
    addTrimmed(query, QStringLiteral("title"), title);
    addTrimmed(query, QStringLiteral("avatar_url"), avatarUrl);
    return fillIn(P::c2cChatSettings, {conversationId}, query);
}

std::optional<GroupConversationReturnTarget>
AppRoutes::groupConversationReturnTarget(const QString &location)
{
    // An empty optional never equals a string, so a missing key and an unparsable location need no
    // separate test. The path is not looked at, only the query.
    if (queryValue(location, QStringLiteral("return_to")) == QStringLiteral("messages"))
        return GroupConversationReturnTarget::messages;
    return std::nullopt;
}

// Reads back what conversationPath writes: chat_group_id=12 gives 12, while 0, -3 or a missing key
// gives nullopt.
std::optional<qint64> AppRoutes::conversationChatGroupId(const QString &location)
{
    const auto text = queryValue(location, QStringLiteral("chat_group_id"));
    const auto value = text ? parseDecimalInteger(*text) : std::nullopt;
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

} // namespace orvat
