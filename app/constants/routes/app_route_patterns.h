/*
 * Lists the path templates of locations that carry parameters. A segment that starts with a colon
 * varies and the others are fixed text, so the number of segments and the fixed words tell the
 * templates apart. Several extend a shorter template and repeat its parameter name, as those below
 * a companion booking do.
 */
#pragma once

#include <QString>

namespace orvat {

// The routes of the table whose locations carry parameters, spelled as the
// router matches them (":name" stands for one path segment). Pages never
// push these: they push what the `AppRoutes` path builder of the same name
// makes by filling one in.
namespace AppRoutePatterns {

inline const QString communityDetail = QStringLiteral("/communities/:community_id");
inline const QString communityReportTasks =
    QStringLiteral("/communities/:community_id/report-tasks");
// "/communities/7/report-tasks/42" gives community_id 7 and case_id 42.
inline const QString communityReportTaskDetail =
    QStringLiteral("/communities/:community_id/report-tasks/:case_id");
inline const QString creatorDetail = QStringLiteral("/creators/:creator_id");
inline const QString postDetail = QStringLiteral("/posts/:post_id");
inline const QString publicUserProfile = QStringLiteral("/users/:user_id/profile");
inline const QString chatGroupDetail = QStringLiteral("/chat-groups/:chat_group_id");
inline const QString chatGroupSettings = QStringLiteral("/chat-groups/:chat_group_id/settings");
inline const QString inviteChatGroupFriends =
    QStringLiteral("/chat-groups/:chat_group_id/invite-friends");
inline const QString activityDetail = QStringLiteral("/activities/:activity_id");
inline const QString announcementDetail = QStringLiteral("/announcements/:announcement_id");
inline const QString shareDeepLink = QStringLiteral("/s/:share_token");
// Two parameters stand side by side with no fixed word between them, so their order counts: the
// kind comes first, then the id.
inline const QString conversation =
    QStringLiteral("/conversations/:conversation_kind/:conversation_id");
inline const QString c2cChatSettings =
    QStringLiteral("/c2c-conversations/:conversation_id/settings");
inline const QString mineReport = QStringLiteral("/mine/reports/:report_id");
// case_id also appears in communityReportTaskDetail, so the name alone does not tell which page a
// value belongs to.
inline const QString contentDisposition = QStringLiteral("/mine/content-dispositions/:case_id");
inline const QString bookmarkGroup = QStringLiteral("/mine/bookmark-groups/:group_id");
inline const QString companionBooking = QStringLiteral("/companion/bookings/:booking_id");
// Payments, refunds and disputes all call their last parameter record_id; only the fixed word
// before it tells them apart.
inline const QString companionPaymentDetail =
    QStringLiteral("/companion/bookings/:booking_id/payments/:record_id");
inline const QString companionRefundDetail =
    QStringLiteral("/companion/bookings/:booking_id/refunds/:record_id");
inline const QString companionDisputeDetail =
    QStringLiteral("/companion/bookings/:booking_id/disputes/:record_id");
// Unlike its three neighbours above, this one names its last parameter change_id, so code that
// reads record_id finds nothing here.
inline const QString companionChangeDetail =
    QStringLiteral("/companion/bookings/:booking_id/changes/:change_id");
inline const QString companionMessages = QStringLiteral("/companion/bookings/:booking_id/messages");
inline const QString companionClaimProgress =
    QStringLiteral("/companion/bookings/:booking_id/claim-progress");
inline const QString companionReserve = QStringLiteral("/companion/products/:product_id/reserve");
inline const QString companionRequest = QStringLiteral("/companion/requests/:request_id");
// Carries no booking id; the assignment id is the only parameter.
inline const QString companionHistoryDetail =
    QStringLiteral("/companion/provider/history/:assignment_id");
inline const QString companionReplacementDetail =
    QStringLiteral("/companion/replacements/:replacement_id");

} // namespace AppRoutePatterns

} // namespace orvat
