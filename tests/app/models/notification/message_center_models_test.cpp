#include "app/core/errors/format_exception.h"
#include "app/models/notification/message_center_summary.h"
#include "app/models/notification/notification_item.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(MessageCenterSummary, CountersAreIntegersOfTheirTextOrZero)
{
    const auto summary = MessageCenterSummary::fromJson({{"system_message_unread_count", "3"},
                                                         {"announcement_unread_count", 2.5},
                                                         {"incoming_friend_request_count", 4},
                                                         {"group_notification_count", "x"}});
    EXPECT_EQ(summary, (MessageCenterSummary{3, 0, 4, 0}));
    EXPECT_EQ(summary.total(), 7);
    EXPECT_EQ(summary.copyWith(9), (MessageCenterSummary{9, 0, 4, 0}));
    EXPECT_EQ(summary.copyWith(std::nullopt, 5), (MessageCenterSummary{3, 5, 4, 0}));
    EXPECT_THROW(MessageCenterSummary::fromJson(Json::array()), FormatException);
}

TEST(NotificationItem, ReadsTheFieldsItsDestinationNeeds)
{
    const auto item = NotificationItem::fromJson({{"event_type", "comment.replied"},
                                                  {"target_type", ""},
                                                  {"target_id", "12"},
                                                  {"context_post_id", 12},
                                                  {"context_comment_id", "x"}});
    EXPECT_EQ(item.eventType, QStringLiteral("comment.replied"));
    EXPECT_FALSE(item.targetType) << "an empty text is none";
    EXPECT_EQ(item.targetId, 12);
    EXPECT_EQ(item.contextPostId, 12);
    EXPECT_FALSE(item.contextCommentId);
}

} // namespace
