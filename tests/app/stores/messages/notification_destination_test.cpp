#include "app/stores/messages/notification_destination.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(NotificationDestination, FirstMatchWins)
{
    struct Case
    {
        const char *what;
        Json item;
        std::optional<QString> route;
    };
    for (const Case &c : {
             Case{"security first, even with a post context",
                  {{"event_type", "security.password.changed"},
                   {"target_type", "post"},
                   {"target_id", 12},
                   {"context_post_id", 12},
                   {"context_comment_id", 7}},
                  QStringLiteral("/mine/security")},
             Case{"new device",
                  {{"event_type", "security.new_device.login"}},
                  QStringLiteral("/mine/security")},
             Case{"provider bound",
                  {{"event_type", "security.provider.bound"}},
                  QStringLiteral("/mine/security")},
             Case{"post with comment context",
                  {{"target_type", "post"},
                   {"target_id", 12},
                   {"context_post_id", 12},
                   {"context_comment_id", 7}},
                  QStringLiteral("/posts/12?comment_id=7")},
             Case{"post without the comment",
                  {{"target_type", "post"}, {"target_id", 12}, {"context_post_id", 12}},
                  QStringLiteral("/posts/12")},
             Case{"report without id", {{"target_type", "report"}}, std::nullopt},
             Case{"report",
                  {{"target_type", "report"}, {"target_id", 5}},
                  QStringLiteral("/mine/reports/5")},
             Case{"moderation case",
                  {{"target_type", "community_moderation_case"}, {"target_id", 6}},
                  QStringLiteral("/mine/content-dispositions/6")},
             Case{"booking",
                  {{"target_type", "companion_booking"}, {"target_id", "88"}},
                  QStringLiteral("/companion/bookings/88")},
             Case{"replacements list",
                  {{"target_type", "companion_replacement"}, {"target_id", 3}},
                  QStringLiteral("/companion/replacements")},
             Case{"delegates list",
                  {{"target_type", "companion_delegate"}, {"target_id", 3}},
                  QStringLiteral("/companion/delegates")},
             Case{"manager invitations",
                  {{"target_type", "creator_manager_invitation"}, {"target_id", 3}},
                  QStringLiteral("/mine/creator-managers")},
             Case{"list pages still need a positive id",
                  {{"target_type", "companion_delegate"}, {"target_id", 0}},
                  std::nullopt},
             Case{"community",
                  {{"target_type", "community"}, {"target_id", 4}},
                  QStringLiteral("/communities/4")},
             Case{"announcement",
                  {{"target_type", "announcement"}, {"target_id", 4}},
                  QStringLiteral("/announcements/4")},
             Case{"activity",
                  {{"target_type", "activity"}, {"target_id", 4}},
                  QStringLiteral("/activities/4")},
             Case{"creator",
                  {{"target_type", "creator"}, {"target_id", 4}},
                  QStringLiteral("/creators/4")},
             Case{"user",
                  {{"target_type", "user"}, {"target_id", 4}},
                  QStringLiteral("/users/4/profile")},
             Case{"types compare exactly",
                  {{"target_type", "Post"}, {"target_id", 4}},
                  std::nullopt},
             Case{"no type", {{"target_id", 4}}, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolveNotificationDestination(NotificationItem::fromJson(c.item)), c.route);
    }
}

} // namespace
