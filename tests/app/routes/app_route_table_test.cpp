/*
 * Checks that the three places that describe a route agree: the builders that make locations, the
 * patterns, and the table the router matches against. Each built location is parsed and matched in
 * a tree made from the real table, and the deepest level must have the expected pattern and
 * parameters. Page factories are only looked up, never called, so no page is created and the table
 * can be built from an empty argument. A second test looks at the levels above the page, which the
 * shell relies on.
 */
#include "app/constants/routes/app_route_patterns.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/companion/benefits/companion_income_routes.h"
#include "app/routes/app_route_table.h"
#include "framework/routing/route_location.h"
#include "framework/routing/route_tree.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Parameters = QHash<QString, QString>;

// One row: a location as a page would push it, the pattern it must end on, and the complete set of
// path parameters. Query values are not part of that set.
struct Landing
{
    QString location;
    QString pattern;
    Parameters parameters;
};

// Decodes as UTF-8 because some rows carry Chinese titles and search words.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Pages push what the `AppRoutes` builders make; the table matches the
// patterns it holds. A location must land on the route built for it, with
// the ids it carried, or a page opens the wrong screen or none.
TEST(AppRouteTable, EveryBuiltLocationLandsOnItsOwnRoute)
{
    const RouteTree tree(appRouteTable({}));
    // Where a route has two ids they differ, such as community 7 and case 9, so a swap shows up.
    // "tok/en", "g/1" and "g 1" check that a builder escapes its values and that matching gives
    // them back unchanged. The second arguments of creatorDetailPath(3, 4) and
    // postDetailContextPath(5, 6) must not turn up as path parameters. For the literal routes the
    // empty set matters: had a parameter route won, it would have filled one in.
    const Landing cases[] = {
        {AppRoutes::communityDetailPath(7),
         AppRoutePatterns::communityDetail,
         {{q("community_id"), q("7")}}},
        {AppRoutes::communityReportTasksPath(7),
         AppRoutePatterns::communityReportTasks,
         {{q("community_id"), q("7")}}},
        {AppRoutes::communityReportTaskDetailPath(7, 9),
         AppRoutePatterns::communityReportTaskDetail,
         {{q("community_id"), q("7")}, {q("case_id"), q("9")}}},
        {AppRoutes::creatorDetailPath(3, 4),
         AppRoutePatterns::creatorDetail,
         {{q("creator_id"), q("3")}}},
        {AppRoutes::postDetailContextPath(5, 6),
         AppRoutePatterns::postDetail,
         {{q("post_id"), q("5")}}},
        {AppRoutes::publicUserProfilePath(8, AppRoutes::ProfileOrigin::Chat),
         AppRoutePatterns::publicUserProfile,
         {{q("user_id"), q("8")}}},
        {AppRoutes::chatGroupDetailPath(2),
         AppRoutePatterns::chatGroupDetail,
         {{q("chat_group_id"), q("2")}}},
        {AppRoutes::chatGroupSettingsPath(2),
         AppRoutePatterns::chatGroupSettings,
         {{q("chat_group_id"), q("2")}}},
        {AppRoutes::inviteChatGroupFriendsPath(2),
         AppRoutePatterns::inviteChatGroupFriends,
         {{q("chat_group_id"), q("2")}}},
        {AppRoutes::activityDetailPath(11),
         AppRoutePatterns::activityDetail,
         {{q("activity_id"), q("11")}}},
        {AppRoutes::announcementDetailPath(12),
         AppRoutePatterns::announcementDetail,
         {{q("announcement_id"), q("12")}}},
        {AppRoutes::mineReportPath(13), AppRoutePatterns::mineReport, {{q("report_id"), q("13")}}},
        {AppRoutes::contentDispositionPath(14),
         AppRoutePatterns::contentDisposition,
         {{q("case_id"), q("14")}}},
        {AppRoutes::shareDeepLinkPath(q("tok/en")),
         AppRoutePatterns::shareDeepLink,
         {{q("share_token"), q("tok/en")}}},
        {AppRoutes::c2cConversationPath(q("c2c_9"), q("小周")),
         AppRoutePatterns::conversation,
         {{q("conversation_kind"), q("c2c")}, {q("conversation_id"), q("c2c_9")}}},
        {AppRoutes::groupConversationPath(q("g/1"), 4, q("群")),
         AppRoutePatterns::conversation,
         {{q("conversation_kind"), q("group")}, {q("conversation_id"), q("g/1")}}},
        {AppRoutes::c2cChatSettingsPath(q("c2c_9"), 9, q("小周"), QString()),
         AppRoutePatterns::c2cChatSettings,
         {{q("conversation_id"), q("c2c_9")}}},
        {AppRoutes::bookmarkGroupPath(q("g 1")),
         AppRoutePatterns::bookmarkGroup,
         {{q("group_id"), q("g 1")}}},
        {AppRoutes::companionBookingPath(q("b1")),
         AppRoutePatterns::companionBooking,
         {{q("booking_id"), q("b1")}}},
        {AppRoutes::companionPaymentDetailPath(q("b1"), q("p2")),
         AppRoutePatterns::companionPaymentDetail,
         {{q("booking_id"), q("b1")}, {q("record_id"), q("p2")}}},
        {AppRoutes::companionRefundDetailPath(q("b1"), q("r2")),
         AppRoutePatterns::companionRefundDetail,
         {{q("booking_id"), q("b1")}, {q("record_id"), q("r2")}}},
        {AppRoutes::companionDisputeDetailPath(q("b1"), q("d2")),
         AppRoutePatterns::companionDisputeDetail,
         {{q("booking_id"), q("b1")}, {q("record_id"), q("d2")}}},
        {AppRoutes::companionChangeDetailPath(q("b1"), q("c2")),
         AppRoutePatterns::companionChangeDetail,
         {{q("booking_id"), q("b1")}, {q("change_id"), q("c2")}}},
        {AppRoutes::companionMessagesPath(q("b1")),
         AppRoutePatterns::companionMessages,
         {{q("booking_id"), q("b1")}}},
        {AppRoutes::companionClaimProgressPath(q("b1")),
         AppRoutePatterns::companionClaimProgress,
         {{q("booking_id"), q("b1")}}},
        {AppRoutes::companionReservePath(q("p9")),
         AppRoutePatterns::companionReserve,
         {{q("product_id"), q("p9")}}},
        {AppRoutes::companionRequestPath(q("r9")),
         AppRoutePatterns::companionRequest,
         {{q("request_id"), q("r9")}}},
        {AppRoutes::companionHistoryDetailPath(q("a9")),
         AppRoutePatterns::companionHistoryDetail,
         {{q("assignment_id"), q("a9")}}},
        {AppRoutes::companionReplacementDetailPath(q("x9")),
         AppRoutePatterns::companionReplacementDetail,
         {{q("replacement_id"), q("x9")}}},
        {companionRecipientsLocation(true), AppRoutes::companionRecipients, {}},
        {companionWithdrawalLocation(), AppRoutes::companionWithdrawal, {}},
        // Literal routes beside parameter routes that could also match them.
        {AppRoutes::bookmarkGroupsManage, AppRoutes::bookmarkGroupsManage, {}},
        {AppRoutes::companionProviderHistory, AppRoutes::companionProviderHistory, {}},
        {AppRoutes::searchResultsPath(q("旅行")), AppRoutes::searchResults, {}},
        {AppRoutes::createChatGroup, AppRoutes::createChatGroup, {}},
        {AppRoutes::groupQrScan, AppRoutes::groupQrScan, {}},
        {AppRoutes::mineReports, AppRoutes::mineReports, {}},
        // Pages inside the shell, nested under their tab.
        {AppRoutes::homeActivity, AppRoutes::homeActivity, {}},
        {AppRoutes::mineNotificationsChat, AppRoutes::mineNotificationsChat, {}},
        {AppRoutes::mineAbout, AppRoutes::mineAbout, {}},
    };
    for (const Landing &c : cases) {
        // Names the row in each failure message, since all rows share the same checks.
        SCOPED_TRACE(c.location.toStdString());
        const std::optional<RouteLocation> location = RouteLocation::parse(c.location);
        // An assertion rather than an expectation, because the value is dereferenced next; the
        // first location that does not parse or match ends the test.
        ASSERT_TRUE(location);
        const std::optional<RouteMatch> match = tree.match(*location);
        ASSERT_TRUE(match);
        // Levels run from the outermost page to the innermost, so the last one is the page that
        // opens.
        const MatchedLevel &leaf = match->levels.back();
        EXPECT_EQ(leaf.node->pattern, c.pattern);
        // The whole map is compared, so an extra parameter fails as well as a missing or wrong
        // one.
        EXPECT_EQ(leaf.parameters, c.parameters);
        // The pattern is also the key to the page's factory. A route can match and still have no
        // page to show if that entry is absent, which the checks above would not notice.
        EXPECT_NE(appRoutePageFactory(c.pattern), nullptr);
    }
}

// A shell page is reached through its tab and the pages above it, so the
// tab bar and the back button know where it sits.
TEST(AppRouteTable, AShellPageNestsUnderThePagesWhosePathsItExtends)
{
    const RouteTree tree(appRouteTable({}));
    const std::optional<RouteMatch> match =
        tree.match(*RouteLocation::parse(AppRoutes::mineNotificationsSystem));
    ASSERT_TRUE(match);
    // Tab, notifications, system notifications: one level for each page on the way down. The count
    // is asserted first because the levels are then read by index.
    ASSERT_EQ(match->levels.size(), 3u);
    EXPECT_EQ(match->levels[0].node->pattern, AppRoutes::mine);
    EXPECT_EQ(match->levels[1].node->pattern, AppRoutes::mineNotifications);
    EXPECT_EQ(match->levels[2].node->pattern, AppRoutes::mineNotificationsSystem);
    // A shell is set only for pages that sit inside it, and the branch says which tab is lit.
    // Moving the "mine" tab among the branches changes the 4.
    EXPECT_NE(match->shell, nullptr);
    EXPECT_EQ(match->branch, 4);

    EXPECT_EQ(appRoutePageFactory(QStringLiteral("/mine/nothing")), nullptr);
}

} // namespace
