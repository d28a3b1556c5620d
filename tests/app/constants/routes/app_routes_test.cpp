/*
 * Checks the locations that AppRoutes builds and the values it reads back from them. The first
 * test compares exact spellings, the second sends built locations through RouteLocation::parse to
 * show that ids survive the round trip, and the third gives the readers damaged values. Builder
 * and parser have to agree: what one escapes the other must restore, and optional parts without a
 * useful value are left out of the location.
 */
#include "app/constants/routes/app_routes.h"
#include "framework/routing/route_location.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Origin = AppRoutes::ProfileOrigin;

// Values that say nothing new are left out: a chat user of 0 or -4 gives plain /creators/3, and
// the scope "all", the category "recommend" and the post type "personal" do not appear either.
// Whole strings are compared, so the order of the query items counts as well.
TEST(AppRoutes, BuildersSpellTheLocationsTheRouterReads)
{
    struct Case
    {
        QString built;
        QString expected;
    };
    // A blank is written as %20 in a path segment but as + in a query value. The search text "  猫
    // 咪 " first loses its outer blanks and then becomes %E7%8C%AB+%E5%92%AA, three UTF-8 bytes for
    // each character.
    const Case cases[] = {
        {AppRoutes::communityDetailPath(7), "/communities/7"},
        {AppRoutes::creatorDetailPath(3), "/creators/3"},
        {AppRoutes::creatorDetailPath(3, 0), "/creators/3"},
        {AppRoutes::creatorDetailPath(3, -4), "/creators/3"},
        {AppRoutes::creatorDetailPath(3, 12), "/creators/3?chat_user_id=12"},
        {AppRoutes::postDetailPath(9), "/posts/9"},
        {AppRoutes::postDetailContextPath(9, 44), "/posts/9?comment_id=44"},
        {AppRoutes::publicUserProfilePath(5), "/users/5/profile"},
        {AppRoutes::publicUserProfilePath(5, Origin::Chat), "/users/5/profile?from=chat"},
        {AppRoutes::chatGroupDetailPath(8), "/chat-groups/8"},
        {AppRoutes::chatGroupSettingsPath(8), "/chat-groups/8/settings"},
        {AppRoutes::inviteChatGroupFriendsPath(8), "/chat-groups/8/invite-friends"},
        {AppRoutes::activityDetailPath(2), "/activities/2"},
        {AppRoutes::announcementDetailPath(6), "/announcements/6"},
        {AppRoutes::systemMessagesPath(), "/notifications?tab=notifications"},
        {AppRoutes::officialAnnouncementsPath(), "/notifications?tab=announcements"},
        {AppRoutes::searchResultsPath("  猫 咪 "), "/search/results?keyword=%E7%8C%AB+%E5%92%AA"},
        {AppRoutes::searchResultsPath("a", QStringLiteral("all")), "/search/results?keyword=a"},
        {AppRoutes::searchResultsPath("a", QStringLiteral("creators")),
         "/search/results?keyword=a&scope=creators"},
        {AppRoutes::hallOfFamePath(), "/home/hall-of-fame"},
        {AppRoutes::hallOfFamePath(QStringLiteral("recommend")), "/home/hall-of-fame"},
        {AppRoutes::hallOfFamePath(QStringLiteral("game")), "/home/hall-of-fame?category=game"},
        {AppRoutes::publishPostPath(), "/publish"},
        {AppRoutes::publishPostPath({QStringLiteral("personal"), 4, std::nullopt, 11, QString()}),
         "/publish?community_id=4&activity_topic_id=11"},
        {AppRoutes::publishPostPath({QStringLiteral("creator"), 4, 5, 6, QStringLiteral("春游")}),
         "/publish?post_type=creator&community_id=4&activity_id=5&activity_topic_id=6"
         "&activity_topic_name=%E6%98%A5%E6%B8%B8"},
        {AppRoutes::companionReservePath("p 1"), "/companion/products/p%201/reserve"},
        {AppRoutes::companionPaymentDetailPath("b/1", "pay?2"),
         "/companion/bookings/b%2F1/payments/pay%3F2"},
        {AppRoutes::companionMessagesPath("b1"), "/companion/bookings/b1/messages"},
        {AppRoutes::companionClaimProgressPath("b1"), "/companion/bookings/b1/claim-progress"},
        {AppRoutes::companionHistoryDetailPath("a!*'()"), "/companion/provider/history/a!*'()"},
        {AppRoutes::bookmarkGroupPath("默认"), "/mine/bookmark-groups/%E9%BB%98%E8%AE%A4"},
        {AppRoutes::c2cConversationPath("u 1", QStringLiteral(" 小明 "), QStringLiteral("   ")),
         "/conversations/c2c/u%201?title=%E5%B0%8F%E6%98%8E"},
        {AppRoutes::groupConversationPath("g1", 42, QStringLiteral("   "), std::nullopt,
                                          GroupConversationReturnTarget::messages),
         "/conversations/group/g1?chat_group_id=42&return_to=messages"},
        {AppRoutes::c2cChatSettingsPath("c/2", 17, " 阿花 ", ""),
         "/c2c-conversations/c%2F2/settings?friend_user_id=17&title=%E9%98%BF%E8%8A%B1"},
    };
    // Characters with a meaning in a location are escaped, b/1 to b%2F1 and pay?2 to pay%3F2,
    // while !*'() stay as written. Titles are trimmed, and an optional text that is blank
    // disappears together with its key.
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(AppRoutes, TextIdsStayOneSegmentThroughTheRoutersParser)
{
    // Ids from outside may hold anything that means something in a location.
    const QStringList ids{"a/b", "../home", "x?y=1", "frag#1", "%2F", "空 格", "+plus"};
    // The id %2F has to come back as those three characters and not as a slash, so the builder
    // must escape the percent sign itself. Likewise +plus must not return with a blank in front.
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        const auto share = RouteLocation::parse(AppRoutes::shareDeepLinkPath(id));
        // ASSERT ends the test when parsing fails, since the lines below would otherwise read
        // through an empty result.
        ASSERT_TRUE(share);
        // The parser returns decoded segments, so a/b must be one element here. An unescaped slash
        // would split it and give three segments.
        EXPECT_EQ(share->segments(), (QStringList{"s", id}));
        // The ids x?y=1 and frag#1 would lose their tails to the query or fragment if ? and # were
        // not escaped.
        EXPECT_TRUE(share->query().isEmpty());

        // The same id fills both places, so each of the two positions in the path is checked for
        // escaping.
        const auto booking = RouteLocation::parse(AppRoutes::companionChangeDetailPath(id, id));
        ASSERT_TRUE(booking);
        EXPECT_EQ(booking->segments(), (QStringList{"companion", "bookings", id, "changes", id}));

        const auto conversation = RouteLocation::parse(AppRoutes::c2cConversationPath(id, id, id));
        ASSERT_TRUE(conversation);
        EXPECT_EQ(conversation->segments(), (QStringList{"conversations", "c2c", id}));
        // Title and avatar address are trimmed by the builder while the id in the path is not, so
        // the expected values follow that rule.
        EXPECT_EQ(conversation->query(),
                  (QueryItems{{"title", id.trimmed()}, {"avatar_url", id.trimmed()}}));
    }
}

TEST(AppRoutes, ReadersTakeOnlyWellFormedValues)
{
    EXPECT_EQ(AppRoutes::conversationChatGroupId("/conversations/group/g?chat_group_id=42"), 42);
    // Zero, a negative number, an empty value and a missing key all count as no id. The whole text
    // has to be a number, so 4x must not be read as 4.
    for (const char *bad :
         {"/conversations/group/g?chat_group_id=0", "/conversations/group/g?chat_group_id=-3",
          "/conversations/group/g?chat_group_id=4x",
          "/conversations/group/g?chat_group_id=", "/conversations/group/g"})
        EXPECT_EQ(AppRoutes::conversationChatGroupId(bad), std::nullopt) << bad;

    // Going through the builder makes both sides agree on the key and the word for the target.
    EXPECT_EQ(AppRoutes::groupConversationReturnTarget(AppRoutes::groupConversationPath(
                  "g", 1, std::nullopt, std::nullopt, GroupConversationReturnTarget::messages)),
              GroupConversationReturnTarget::messages);
    // An unknown target gives nullopt, leaving the caller to choose where to return.
    EXPECT_EQ(AppRoutes::groupConversationReturnTarget("/conversations/group/g?return_to=home"),
              std::nullopt);
}

} // namespace
